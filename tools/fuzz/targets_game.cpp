// Fuzz targets of the game's readers: object files, text tables, ini files, the command line,
// the registry file, input scripts, the archive loader's look-ups, a car's archive in memory,
// the race cameras' settings, driver profiles, record-run files, checkpoint messages, render-object
// tables, the controller files and texture banks converted for the device.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cmn/tarn/memstd.h"
#include "pc/tarn/devinfo.h"
#include "port/fs/path.h"
#include "port/win/win.h"
#include "port/win/window.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicleresource.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/server.h"
#include "source/sim/network/server.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/driverprofile.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/file/readyviv.h"
#include "source/game_objects/fe/treescreen.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/filerenderobject.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/careertree.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/cameras.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/skeleton.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/renderobjects.h"
#include "tools/datakit/lib/shape.h"
#include "tools/datakit/lib/texttable.h"
#include "tools/fuzz/env.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"

namespace {

using fuzz::Bytes;

std::vector<Bytes> ObjectSeeds() {
    Bytes out;
    std::string error;
    std::vector<Bytes> seeds;
    if (datakit::ModelFileBuild({datakit::ModelDemo("car"), datakit::ModelDemo("wheel")}, datakit::ElfOptions(),
                                &out, &error))
        seeds.push_back(out);
    // Static geometry in a method's program: streams, indices and their dirty flags.
    if (datakit::ModelFileBuild({datakit::ModelSkinnedDemo("car")}, datakit::ElfOptions(), &out, &error))
        seeds.push_back(out);
    return seeds;
}

// A started graphics library device, on the game's heap as the game's own start puts it. The
// library's names live until the program ends and are freed by the hooks in place then: a later
// target that starts the whole game installs the game's hooks, which cannot free blocks the
// library's default allocator gave out.
Vexl::Device* StartDevice() {
    if (Vexl::Device* device = Vexl::Device::Get()) return device;
    if (!MemClass_InitHeap()) std::abort();
    Vexl::Device::SetAllocFunction([](uint32_t size, const char* name) { return MemClass_VexlAlloc(size, name); });
    Vexl::Device::SetFreeFunction([](void* block, uint32_t) { MemClass_VexlFree(block); });
    auto* device = new Vexl::Device;
    if (!device->Init()) std::abort();
    return device;
}

// An object file with the model, texture and render-method types registered (a device's start
// registers them), loaded, looked up and unloaded.
FUZZ_TARGET(objectfile, "objectfile", ObjectSeeds) {
    static Vexl::Device* device;
    if (!device) {
        fuzz::StartFileSystem();
        device = StartDevice();
    }
    Bytes copy(data, data + size);
    copy.resize(size + 4);
    auto* loader = new Vexl::DynamicLoader(copy.data(), uint32_t(size));
    if (!loader->IsRefused()) {
        void* address = nullptr;
        loader->GetAddr("Model", "car", &address);
    }
    delete loader;
}

std::vector<Bytes> RenderObjectSeeds() {
    datakit::RenderObjectRecord car, wheel;
    car.name = "car";
    car.worldMaximum = {1, 1, 1};
    wheel.name = "Awheel";
    wheel.worldMinimum = {-2, -2, -2};
    return {datakit::RenderObjectTable({car, wheel}), datakit::RenderObjectTable({wheel})};
}

// A render-object table read against a file of two models (looked up on a started device).
FUZZ_TARGET(renderobjects, "renderobjects", RenderObjectSeeds) {
    static Bytes models;
    static Vexl::DynamicLoader* loader;
    if (!loader) {
        fuzz::StartFileSystem();
        StartDevice();
        std::string error;
        if (!datakit::ModelFileBuild({datakit::ModelDemo("car"), datakit::ModelDemo("wheel")}, datakit::ElfOptions(),
                                     &models, &error))
            std::abort();
        loader = new Vexl::DynamicLoader(models.data(), uint32_t(models.size()));
    }
    Vexl::Device* const saved = gVexlDev;
    gVexlDev = Vexl::Device::Get();
    RenderObjectList list;
    list.Load(loader, data, size);
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetObject(i)->name[sizeof list.GetObject(i)->name - 1] != 0) std::abort();
    list.Free();
    gVexlDev = saved;
}

// Texture banks with straight and swizzled shapes of the true-colour, high-colour and paletted
// kinds, some with mip levels, as the art is written, and with their pixels kept apart.
std::vector<Bytes> ConvertSeeds() {
    std::vector<datakit::ShapeSpec> shapes(4);
    shapes[0].name = "road";
    shapes[0].type = 0x7D;
    shapes[0].width = shapes[0].height = 8;
    shapes[0].levels = 3;
    shapes[1].name = "sign";
    shapes[1].type = 0x78;
    shapes[1].width = 16;
    shapes[1].height = 4;
    shapes[1].levels = 1;
    shapes[2].name = "pal";
    shapes[2].type = 0x7B;
    shapes[2].width = 4;
    shapes[2].height = 4;
    shapes[2].clutType = 0x2A;
    shapes[2].clutEntries = 16;
    shapes[3].name = "wide";
    shapes[3].type = 0x7D;
    shapes[3].width = 32;
    shapes[3].height = 8;
    std::vector<Bytes> seeds;
    Bytes out;
    std::string error;
    if (datakit::ShapeBankBuild(shapes, {}, &out, &error)) seeds.push_back(out);
    for (datakit::ShapeSpec& shape : shapes) shape.swizzled = true;
    if (datakit::ShapeBankBuild(shapes, {}, &out, &error)) seeds.push_back(out);
    if (datakit::ShapeBankBuild({shapes[0]}, {}, &out, &error)) seeds.push_back(out);
    // Pixels and colour tables kept apart, named by the data-offset flag, one at an odd byte.
    shapes[0].pixelsApart = shapes[1].pixelsApart = shapes[2].clutApart = shapes[3].pixelsApart = true;
    shapes[3].apartAtOddByte = true;
    if (datakit::ShapeBankBuild(shapes, {}, &out, &error)) seeds.push_back(out);
    for (datakit::ShapeSpec& shape : shapes) shape.swizzled = false;
    shapes[2].pixelsApart = true;
    if (datakit::ShapeBankBuild(shapes, {}, &out, &error)) seeds.push_back(out);
    return seeds;
}

// A texture bank as the game loads one for a device that takes only 16-bit textures up to 16
// pixels a side: checked against its size, then every shape converted (and shrunk) for it.
FUZZ_TARGET(convert, "convert", ConvertSeeds) {
    static TextureConversion* converter;
    if (!converter) {
        StartDevice();
        converter = new TextureConversion;
        auto info = std::make_unique<DEVINFO>();
        std::memset(info.get(), 0, sizeof(DEVINFO));
        info->caps.MaxTextureWidth = info->caps.MaxTextureHeight = 16;
        for (int i = 0; i < DEVINFO_TEXFORMATS; ++i)
            if (DEVINFO_texformat[i] == D3DFMT_R5G6B5 || DEVINFO_texformat[i] == D3DFMT_A1R5G5B5 ||
                DEVINFO_texformat[i] == D3DFMT_A4R4G4B4)
                info->texformats[i] = uint32_t(DEVINFO_texformat[i]);
        if (converter->ReadDeviceInfo(info.get()) != TCE_Ok) std::abort();
    }
    Bytes copy(data, data + size);
    if (void* converted = converter->ConvertShapeFile(copy.data(), uint32_t(copy.size()))) MEM_free(converted);
}

std::vector<Bytes> RecordRunSeeds() {
    auto run = std::make_unique<CarRecordTracking>();
    run->SetRunTime(900.0f);
    for (int i = 0; i < 8; ++i) {
        run->SetSliceTime(i, float(i) * 12.0f);
        const float position[3] = {float(i), -40000.5f, 3.25f};
        const float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        run->AddState(position, q);
    }
    Bytes image = run->Serialise(nullptr, 2, 3, 1);
    Bytes shortImage(image.begin(), image.begin() + 80014);
    image.insert(image.end(), {'P', 'L', 'A', 'Y', 'E', 'R', 'N', 'A', 'M', 'E', '1', 'X'});
    return {image, shortImage};
}

// A record run's file image taken whole, however long or short, and its states unpacked.
FUZZ_TARGET(recordrun, "recordrun", RecordRunSeeds) {
    auto run = std::make_unique<CarRecordTracking>();
    float recordTime = 0.0f, splits[CarRecordTracking::kSplitLaps * CarRecordTracking::kSplitsPerLap];
    char name[CarRecordTracking::kNameSize + 1];
    bool hasName = false;
    CarRecordTracking::IsKnownCar(data, size);
    run->Deserialise(data, size, &recordTime, splits, name, &hasName);
    if (hasName && std::strlen(name) > CarRecordTracking::kNameSize) std::abort();
    float position[3], q[4];
    for (int i : {0, 1, CarRecordTracking::kMaxStates - 1}) run->GetState(i).Unpack(position, q);
    for (int i = 0; i < CarRecordTracking::MAX_SLICE_TIMES; i += 997) run->GetSliceSpeed(i);
}

std::vector<Bytes> CheckpointMessageSeeds() {
    Bytes state(CheckPointLogic::kServerMessageSize, 0);
    state[0] = MSG_SERVER_CHECKPOINTUPDATE;
    state[8] = 0x10;   // a deadline
    state[16] = 127;   // the finish comes next
    Bytes query(CheckPointLogic::kClientMessageSize, 0);
    query[0] = MSG_CLIENT_CHECKPOINT;
    query[8] = 2;
    query[14] = 10;
    return {state, query};
}

// A checkpoint message from another machine, as a client's server state and as a server's
// query: the checkpoint to reach next stays a real one.
FUZZ_TARGET(checkpointmessage, "checkpointmessage", CheckpointMessageSeeds) {
    if (!fuzz::StartSystems() || !server()) return;
    static CheckPointLogic logic;
    // A checkpoint race of three checkpoints.
    gameRules()->SetData(kCheckPointControl, 1);
    CheckPointLogic::SetCheckpointCount(3);
    for (int i = 0; i < 3; ++i) CheckPointLogic::SetCheckpoint(i, (i + 1) % 3, 300.0f * float(i));
    server()->SetRunning(false);
    logic.ClientStateUpdate(data, int(size));
    server()->SetRunning(true);
    logic.ServerCheckpointQuery(data, int(size));
    server()->SetRunning(false);
    const int next = CheckPointLogic::GetNext();
    if ((next < 0 || next >= CheckPointLogic::kMaxCheckpoints) && next != CheckPointLogic::kFinish) std::abort();
}

std::vector<Bytes> CarVivSeeds() {
    std::vector<datakit::BigEntry> entries;
    std::string error;
    Bytes out;
    std::vector<Bytes> seeds;
    if (datakit::CarArtVivEntries(&entries, &error) && datakit::BigBuild(entries, datakit::BigOptions(), &out, &error))
        seeds.push_back(out);
    return seeds;
}

// A car's archive held whole in memory: its entries looked up by name.
FUZZ_TARGET(carviv, "carviv", CarVivSeeds) {
    Bytes copy(data, data + size);
    for (const char* name : {"car.o", "skeleton.o", "SHADOW.O", "missing.fsh"}) {
        int32_t length = 0;
        const uint8_t* entry = static_cast<const uint8_t*>(
            VehicleResource::FindVivEntry(copy.data(), uint32_t(copy.size()), name, &length));
        // The entry must lie inside what was given.
        if (entry && (entry < copy.data() || entry + length > copy.data() + copy.size())) std::abort();
    }
}

std::vector<Bytes> TextSeeds() {
    std::vector<std::string> strings = {"Race", "Options", "", "Quit"};
    return {datakit::WriteTextTable(strings, true), datakit::WriteTextTable(strings, false)};
}

// A text table as the language's file: loaded, then every string and its length read.
FUZZ_TARGET(texttable, "texttable", TextSeeds) {
    bool unicode = size && (data[0] & 1);
    fuzz::PutFile(unicode ? "TEXT/unicodeText.ENG" : "TEXT/text.ENG", data, size);
    TextSys_SetLanguage(0);
    TextSys_Load(0);
    for (int id = 0; id < 8; ++id) {
        TextSys_GetString(id);
        TextSys_Len(id);
    }
    TextSys_Unload();
    fuzz::RemoveFile("TEXT/unicodeText.ENG");
    fuzz::RemoveFile("TEXT/text.ENG");
}

std::vector<Bytes> IniSeeds() {
    return {fuzz::ToBytes("; car\n[basic]\nMass = 1450.5\nName=demo car\n\n[engine]\r\nTorque=1 2 3\r\n"),
            fuzz::ToBytes("[a]\nkey=" + std::string(300, 'x') + "\n[" + std::string(100, 's') + "]\n=\n")};
}

// The ini reader item by item, and the ini access over the same file.
FUZZ_TARGET(ini, "ini", IniSeeds) {
    std::string name = fuzz::PutFile("fuzz.ini", data, size);
    if (INILOAD_Open(name.c_str())) {
        char key[INILOAD_NAME_SIZE], value[INILOAD_VALUE_SIZE];
        int section = 0;
        for (int guard = 0; guard < 10000 && INILOAD_ReadNameValue(key, value, &section); ++guard) {
        }
        INILOAD_Close();
    }
    IniLoadFile ini(name.c_str());
    char text[64];
    float f;
    int32_t i;
    uint32_t colour;
    ini.GetString("basic", "Name", text, sizeof(text));
    ini.GetFloat("basic", "Mass", &f);
    ini.GetInt("engine", "Torque", &i);
    ini.GetColor("a", "key", &colour);
}

std::vector<Bytes> CameraSeeds() {
    return {fuzz::ToBytes(datakit::IniText(datakit::CamerasIni(datakit::DemoCameraKeys()))),
            fuzz::ToBytes("[master]\nJumpCamera=-7\n[low]\nArmLength=-1e39\nArmHeight=nan\n[matrix]\nMatrixSpeed=0\n")};
}

// The race cameras' settings: a director builds its cameras from the file, follows a car and
// steps a few times.
FUZZ_TARGET(cameras, "cameras", CameraSeeds) {
    if (!fuzz::StartSystems()) return;
    fuzz::PutFile("Cameras.ini", data, size);
    IniCache_Flush();
    {
        Car_tObj car;
        Newton body{};
        body.owner = &car;
        body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
        body.halfDim[0] = body.halfDim[1] = body.halfDim[2] = 1.0f;
        car.m_body = &body;
        SSCameraDirector director;
        director.CreateControllers();
        director.AttachToCar(&car);
        for (int i = 0; i < 4; ++i) director.Update();
        director.DestroyControllers();
    }
    IniCache_Flush();
    fuzz::RemoveFile("Cameras.ini");
}

std::vector<Bytes> ArgSeeds() {
    return {fuzz::ToBytes("-track\0demo\0-car\0tz\0-laps\0003\0-fullscreen\0-difficulty\0-2"),
            fuzz::ToBytes("track=demo\ncar = tz\nnomovie\nlaps=99999999999999999999\n")};
}

// The command line (the input split at zero bytes) and args.ini (the same bytes as a file).
FUZZ_TARGET(arguments, "arguments", ArgSeeds) {
    std::vector<std::string> parts(1, "tz2");
    parts.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back() += char(data[i]);
    }
    std::vector<char*> argv;
    for (std::string& p : parts) argv.push_back(p.data());
    ArgManager::Clear();
    ArgManager::Parse(int(argv.size()), argv.data());
    fuzz::PutFile("args.ini", data, size);
    ArgManager::ReadArgsIni();
    for (uint32_t k = 0; k < ARG_COUNT; ++k) ArgManager::GetValue(k);
    ArgManager::Clear();
    fuzz::RemoveFile("args.ini");
}

std::vector<Bytes> RegistrySeeds() {
    return {fuzz::ToBytes("[HKEY_CURRENT_USER\\Control Panel\\International]\n\"Locale\"=\"00000407\"\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Game]\n\"Install Dir\"=\"c:\\\\game\"\n\"n\"=dword:0000001f\n")};
}

// The registry file, read on the next open.
FUZZ_TARGET(registry, "registry", RegistrySeeds) {
    fuzz::StartFileSystem();
    std::string path = Fs_Root() + "/registry.ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Reg_Reload();
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Game", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char value[64];
        DWORD length = sizeof(value), type = 0;
        RegQueryValueExA(key, "Install Dir", nullptr, &type, reinterpret_cast<BYTE*>(value), &length);
        length = sizeof(value);
        RegQueryValueExA(key, "n", nullptr, &type, reinterpret_cast<BYTE*>(value), &length);
        RegCloseKey(key);
    }
    std::remove(path.c_str());
    Reg_Reload();
}

std::vector<Bytes> ScriptSeeds() {
    return {fuzz::ToBytes("# demo\n0 key UP down\n500 key UP up\n600 axis 0 0 -32768\n1000 button 0 3 down\n")};
}

// An input script of timed control states.
FUZZ_TARGET(inputscript, "inputscript", ScriptSeeds) {
    std::string name = fuzz::PutFile("input.txt", data, size);
    Win_LoadInputScript((Fs_Root() + "/c/fuzz/input.txt").c_str());
    (void)name;
}

std::vector<Bytes> VivSeeds() {
    std::vector<datakit::BigEntry> entries = {{"a.txt", fuzz::ToBytes("first")},
                                              {"cars\\demo\\car.ini", fuzz::ToBytes("[basic]\n")}};
    Bytes out;
    std::string error;
    datakit::BigBuild(entries, {}, &out, &error);
    return {out};
}

// The archive loader's look-ups in an archive of these bytes.
FUZZ_TARGET(readyviv, "readyviv", VivSeeds) {
    std::string name = fuzz::PutFile("fuzz.viv", data, size);
    ReadyViv_Init();
    ReadyViv_Locate(name.c_str(), "cars\\demo\\car.ini", 0);
    ReadyViv_Locate(name.c_str(), "missing.txt", 0);
    int32_t got = 0;
    std::free(ReadyViv_LoadSized(name.c_str(), "a.txt", 0, &got));
    ReadyViv_Flush();
}

}  // namespace

namespace {

std::vector<Bytes> ProfileSeeds() {
    DriverProfile profile;
    profile.SetName("seed");
    profile.UpdateCrc();
    Bytes image(DriverProfile::kImageSize);
    profile.Serialize(image.data());
    Bytes shorter(image.begin(), image.end() - 1);
    return {image, shorter};
}

// A driver profile file: read and checked, and, since random bytes rarely pass the CRC, every
// field also taken from the bytes directly.
FUZZ_TARGET(profile, "profile", ProfileSeeds) {
    fuzz::StartFileSystem();
    std::string name = fuzz::PutFile("fuzz.sav", data, size);
    DriverProfile loaded(name.c_str());
    if (loaded.IsValid() && std::strlen(loaded.GetName()) >= PlayerSetup::kNameSize) std::abort();
    if (size >= size_t(DriverProfile::kImageSize)) {
        DriverProfile taken;
        taken.Deserialize(data);
        if (std::strlen(taken.GetName()) >= PlayerSetup::kNameSize) std::abort();
        taken.Check();
        taken.mBody.GetAverage();
    }
    fuzz::RemoveFile("fuzz.sav");
}

}  // namespace

namespace {

std::vector<Bytes> CareerTreeSeeds() {
    return {fuzz::ToBytes(datakit::IniText(datakit::CareerTreeSections(datakit::DemoCareerTree(false)))),
            fuzz::ToBytes(datakit::IniText(datakit::CareerTreeSections(datakit::DemoCareerTree(true))))};
}

// A career's event tree file into its 33 nodes (counts, lists, node numbers and race types from
// the file).
FUZZ_TARGET(careertree, "careertree", CareerTreeSeeds) {
    if (!fuzz::StartSystems()) return;
    const std::string name = fuzz::PutFile("Zelmora.ini", data, size);
    IniCache_Flush();
    std::vector<TreeNodeInfo> nodes(TreeNodeInfo::kNumNodes);
    TreeScreen::ReadTreeFile(name.c_str(), nodes.data());
    IniCache_Flush();
    fuzz::RemoveFile("Zelmora.ini");
}

}  // namespace

namespace {

std::vector<Bytes> ControllerSeeds() {
    return {fuzz::ToBytes("[joystick 0]\nname=Demo Wheel\naxis0=1,Left,0,255,kTxtWheel\naxis1=0,up,255,0,x\n"
                          "button0=kTxtA\npov0=0,right,kTxtB\n[joystick 1]\nname=keyboard\nInputGas=key SC_UP\n"
                          "InputRight=axis 0\nInputHorn=button 0\nInputLookLeft=pov 0\n"),
            fuzz::ToBytes("[joystick 0]\nname=" + std::string(300, 'n') + "\naxis0=,,,,\naxis1=99,,-5\npov0=-1\n"
                          "InputGas=key\nInputBrake=axis 99999999999\n")};
}

}  // namespace

// The controller files: the same bytes as definitions.ini and defaults.ini, then the attached
// list and the binding look-ups over what they gave.
FUZZ_TARGET(controllers, "controllers", ControllerSeeds) {
    fuzz::PutFile("definitions.ini", data, size);
    fuzz::PutFile("defaults.ini", data, size);
    IniCache_Flush();
    Controllers::Definitions* defs = Controllers::Definitions::Get();
    Controllers::Default::load();
    Controllers::ControllerList* list = Controllers::ControllerList::Get();
    for (int i = 0; i < defs->GetCount() && i < 4; ++i) list->Add(defs->GetAt(i)->GetName(), i);
    Controllers::DefaultMapList* maps = Controllers::DefaultMapList::Get();
    for (int i = 0; i < maps->GetCount(); ++i) maps->FindByController("keyboard");
    ControlBinding b;
    for (uint32_t v : {0u, 1u, 255u}) {
        b.SetAxis(0, v, 1, 0);
        list->FindInput(b);
        list->FindInput(b, int32_t(v));
        b.SetButton(v, 1);
        list->FindInput(b);
        b.SetHat(v * 100, 0, 0);
        list->FindInput(b, 9000);
        b.SetKey(v);
        list->FindInput(b);
    }
    Controllers_Shutdown();
    IniCache_Flush();
    fuzz::RemoveFile("definitions.ini");
    fuzz::RemoveFile("defaults.ini");
}
