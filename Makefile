# tz2: one-command set-up, build, run and test on Debian.
BUILD ?= build
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
APT_PACKAGES := g++-multilib cmake ninja-build pkg-config ccache googletest file qemu-user \
	zlib1g-dev:i386 libpng-dev:i386 libjpeg-dev:i386 libsdl2-dev:i386 libbenchmark-dev:i386

.PHONY: all setup build test run cube clean

all: build

setup:
	@missing=""; \
	dpkg --print-foreign-architectures | grep -qx i386 || { $(SUDO) dpkg --add-architecture i386; missing="update"; }; \
	for p in $(APT_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "setup: installing$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $(APT_PACKAGES); \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

run: build
	mkdir -p $(BUILD)/data
	$(BUILD)/datakit-run text $(BUILD)/data/TEXT
	$(BUILD)/datakit-run install $(abspath $(BUILD)/data)
	$(BUILD)/datakit-run controllers $(BUILD)/data/Controllers
	$(BUILD)/datakit-run cars $(BUILD)/data/CARS
	$(BUILD)/datakit-run handling $(BUILD)/data/CARS demo
	$(BUILD)/datakit-run rumble $(BUILD)/data/TRACKS
	$(BUILD)/datakit-run road $(BUILD)/data/TRACKS/track00
	cd $(BUILD)/data && ../tz2-run $(ARGS)

# A spinning cube through the graphics library (headless: TZ2_FRAME_DUMP=DIR keeps the frames).
cube: build
	$(BUILD)/cube-run $(ARGS)

clean:
	rm -rf $(BUILD)
