# tz2: one-command set-up, build, run and test on Debian.
BUILD ?= build
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
APT_PACKAGES := g++-multilib cmake ninja-build pkg-config ccache googletest file qemu-user \
	zlib1g-dev:i386 libpng-dev:i386 libjpeg-dev:i386 libsdl2-dev:i386 libbenchmark-dev:i386 \
	lib32asan8 lib32ubsan1 espeak-ng libfreetype-dev:i386 fonts-dejavu-core tesseract-ocr tesseract-ocr-eng

.PHONY: all setup build test test-emulated test-load test-shuffle run cube sanitize sanitize-build sanitize-configure fuzz fuzz-smoke bench-frames bench-native native-packages sanitize-native clean

all: build

# Installs those of the named Debian packages that are missing, in one apt-get.
#   $(call install_missing,who asks,packages)
define install_missing
	@missing=""; \
	for p in $(2); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "$(1): installing$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

setup:
	@dpkg --print-foreign-architectures | grep -qx i386 || $(SUDO) dpkg --add-architecture i386
	$(call install_missing,setup,$(APT_PACKAGES))

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake

# Sanitizer runs. Leak checking cannot run on i386. Crash tests install their own signal
# handlers in a child process, so the sanitizer lets user handlers take SIGSEGV there.
SAN_ENV := ASAN_OPTIONS=detect_leaks=0:allow_user_segv_handler=1:abort_on_error=0:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 3000

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD)

# Under CI the fuzz smoke run in the sanitizer build, the rasteriser's threads under both
# sanitizers (sanitize-native) and then the emulated run (test-emulated) follow the ordinary
# tests, where the kernel runs 32-bit programs itself: under the user-mode emulator the address
# sanitizer's own checks fail on the emulator's memory map (large blocks, signals), whatever the
# code does, the game's frames would take long to record, and the emulated run would only repeat
# the ordinary one. The sanitizer build of the whole tree and its tests (make sanitize) take
# longer than CI has on two processors.
test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)
ifeq ($(CI),true)
	@if ! $(BUILD)/i386-probe 2>/dev/null; then \
	  echo "test: no fuzz smoke run, no sanitizer run of the rasteriser and no second, emulated run: this kernel runs the 32-bit programs only under the emulator"; \
	else $(MAKE) fuzz-smoke && $(MAKE) sanitize-native && $(MAKE) test-emulated; fi
endif

# The road of a kernel without 32-bit support, taken where the kernel has it: the build's own
# programs run again, every 32-bit program under qemu-i386 (run32 takes TZ2_EMULATE=1 from the
# environment). A demo race takes minutes there, so EMU_TESTS (a ctest -R expression; "all" runs
# the whole suite) is the port library's tests, the data kit's, the sound player's and the cube's,
# the demo race and the demo race's frames. The emulated run's timings do not replace the native
# ones ctest orders the next run by.
EMU_TESTS ?= ^(port|port_root|datakit_.*|cube_frames|sndplay_.*|demo_race|demo_race_frames)$$
COST_DATA := Testing/Temporary/CTestCostData.txt
test-emulated: build
	cd $(BUILD) && { [ ! -f $(COST_DATA) ] || cp $(COST_DATA) $(COST_DATA).native; } && \
	  TZ2_EMULATE=1 ctest --output-on-failure -j$$(nproc) $(if $(filter all,$(EMU_TESTS)),,-R '$(EMU_TESTS)'); \
	  rc=$$?; [ ! -f $(COST_DATA).native ] || mv $(COST_DATA).native $(COST_DATA); exit $$rc

# The determinism tests, LOAD_RUNS times (default 5), while LOAD_PER_CPU spinning processes a
# processor (default 3, niced) load the machine; LOAD_TESTS=all runs the whole suite so.
test-load: build
	tools/testload/run.sh $(BUILD)

# Every test binary in SHUFFLE_SEEDS shuffled orders (default 3), each seed printed; SHUFFLE_FROM
# gives the first seed (default from the clock), SHUFFLE_TESTS a ctest -R expression of binaries.
test-shuffle: build
	tools/testshuffle/run.sh $(BUILD)

# The menus, left alone, play the attract movie (a key skips it after its first second), then the
# race comes from the options: the 2 km pursuit road (track 2; track 1 is the demo circuit, track 0
# the straight demo road) on hard against three computer racers, with a police car waiting at a
# speed trap by the road that gives chase to a speeder at pursuit level 3 (of five police cars the
# last two are kept for roadblocks), and traffic coming onto the road. -nofrontend goes straight
# to the race; ARGS=-gedit opens the GUI layout editor instead of the menus.
RUN_ARGS ?= -track 2 -laps 1 -aicars 3 -aicops 5 -checkpoints 0 -traffic -difficulty hard

run: build
	tools/racedemo/demodata.sh $(BUILD) $(BUILD)/data $(BUILD)/data/../../ART/UI
	cd $(BUILD)/data && ../tz2-run $(RUN_ARGS) $(ARGS)

# A spinning cube through the graphics library (headless: TZ2_FRAME_DUMP=DIR keeps the frames).
cube: build
	$(BUILD)/cube-run $(ARGS)

# The whole tree under AddressSanitizer and UndefinedBehaviorSanitizer, every test run there but
# the scripted race's three repeat runs and the circuit's two-lap race (the demo race and the
# circuit chase already play the game, on both tracks, under the sanitizers); then the
# rasteriser's threads under both sanitizers built for this machine (sanitize-native).
sanitize: sanitize-build
	cd build-sanitize && $(SAN_ENV) ctest --output-on-failure -j$$(nproc) -E '^(scripted_race|circuit_race)$$'
	$(MAKE) sanitize-native

sanitize-build: sanitize-configure
	cmake --build build-sanitize

sanitize-configure: setup
	[ -f build-sanitize/build.ninja ] || cmake -S . -B build-sanitize -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DTZ2_SANITIZE=ON

# Every fuzz target for FUZZ_SECONDS each, with edge coverage; crashing inputs are kept under
# build-fuzz/crashes, named after their target. Once the fault is mended, a crashing input goes
# into tools/fuzz/found, whose inputs every run (the smoke run too) replays first.
FUZZ_FOUND := $(CURDIR)/tools/fuzz/found
fuzz: setup
	[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DTZ2_FUZZ=ON
	cmake --build build-fuzz --target tz2_fuzz
	cd build-fuzz && $(SAN_ENV) TZ2_ROOT=$$PWD/fuzzroot ./run32 ./tz2_fuzz --seconds $(FUZZ_SECONDS) --crashes crashes --found $(FUZZ_FOUND)

# A short fuzz run of every target from the fixed seed, in the sanitizer build, after each
# target's found inputs.
fuzz-smoke: sanitize-configure
	cmake --build build-sanitize --target tz2_fuzz
	cd build-sanitize && $(SAN_ENV) TZ2_ROOT=$$PWD/fuzzroot ./run32 ./tz2_fuzz --runs $(FUZZ_RUNS) --crashes crashes --found $(FUZZ_FOUND)

# The game's own frames for bench-native: the draws of a stretch of `make run`'s race, recorded by
# the game (headless, on virtual time, nothing drawn) and kept under the native build folder; made
# again when the game is newer.
BENCH_FRAMES := $(BUILD)-native/gameframes.rec
bench-frames: build
	tools/bench/recordframes.sh $(BUILD) $(BENCH_FRAMES) $(RUN_ARGS)

# Libraries for this machine's own architecture, beside the i386 ones the game builds with, for the
# programs built for it (each target adds its own to NATIVE_PACKAGES).
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
NATIVE_PACKAGES := libpng-dev:$(NATIVE_ARCH) libsdl2-dev:$(NATIVE_ARCH) g++ cmake ninja-build
native-packages:
	$(call install_missing,native-packages,$(NATIVE_PACKAGES))

# The rasteriser against Mesa's llvmpipe, both built for this machine (x86-64, no emulation): the
# synthetic scene and the game's recorded frames.
bench-native: NATIVE_PACKAGES += libosmesa6-dev:$(NATIVE_ARCH)
bench-native: bench-frames native-packages
	cmake -S tools/bench/native -B $(BUILD)-native -G Ninja
	cmake --build $(BUILD)-native -j4
	$(BUILD)-native/raster_native $(BENCH_FRAMES)

# The rasteriser's threads under ThreadSanitizer and AddressSanitizer (with UndefinedBehavior-
# Sanitizer), built for this machine: the 32-bit runtime has no thread sanitizer. The device's
# tests, and the game's recorded frames drawn with the draw queue on one, two and eight threads
# against the frames drawn at once, each sanitizer's build in a folder of its own.
SAN_NATIVE_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sanitize-native: NATIVE_PACKAGES += libgtest-dev:$(NATIVE_ARCH)
sanitize-native: bench-frames native-packages
	@for s in thread address; do \
	  dir=$(BUILD)-native-$$s; \
	  cmake -S tools/bench/native -B $$dir -G Ninja -DTZ2_NATIVE_SANITIZE=$$s >/dev/null && \
	  cmake --build $$dir --target raster_check && \
	  rm -rf $$dir/root && mkdir -p $$dir/root && \
	  echo "sanitize-native: the rasteriser's tests and the game's frames under the $$s sanitizer" && \
	  (cd $$dir/root && TZ2_HEADLESS=1 TZ2_ROOT=$$PWD TZ2_GAME_FRAMES=$(abspath $(BENCH_FRAMES)) $(SAN_NATIVE_ENV) \
	    ../raster_check --gtest_brief=1) || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(BUILD)-native $(BUILD)-native-thread $(BUILD)-native-address build-sanitize build-fuzz
