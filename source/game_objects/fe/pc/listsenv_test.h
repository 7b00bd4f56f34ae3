// A started game whose text table names every text and whose front end reads the given lists.ini:
// the set-up the front end's list widgets need.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/platformtestenv_test.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/texttable.h"

class ListsIniEnv : public PlatformEnv {
protected:
    explicit ListsIniEnv(const char* listsIni) : mListsIni(listsIni) {}
    void SetUp() override {
        PlatformEnv::SetUp();
        Clock::SetVirtual(true);
        std::vector<std::string> texts(datakit::TEXT_STRING_COUNT);
        for (int id = 0; id < datakit::TEXT_STRING_COUNT; ++id)
            texts[size_t(id)] = std::string(kTextIdNames[id]) + " text";
        const datakit::Bytes table = datakit::WriteTextTable(texts, false);
        Write(".\\TEXT\\text.ENG", std::string(table.begin(), table.end()));
        Write(".\\FRONTEND\\GUI\\lists.ini", mListsIni);
        BeforeStart();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        TextSys_Unload();
        TextSys_Load(TEXT_ENGLISH);
        rules = gameRules();
        ASSERT_NE(rules, nullptr);
        FE_RegisterClasses();
    }
    void TearDown() override {
        TextSys_Unload();
        PlatformEnv::TearDown();
    }
    // What a test sets up that the start must find: devices, installed files.
    virtual void BeforeStart() {}
    static void Write(const char* name, const std::string& text) {
        const std::string path = Fs_MapPath(name);
        Fs_MakeDirs(path.substr(0, path.rfind('/')));
        std::ofstream(path, std::ios::binary) << text;
    }

    // The layouts as the layout file `file` ("System\\GInterface.gui" when not given) and its
    // children's files, where the front end reads them.
    static void WriteLayouts(const std::vector<datakit::GuiObject>& layouts,
                             const char* file = "System\\GInterface.gui") {
        std::vector<datakit::BigEntry> files;
        std::string error;
        ASSERT_TRUE(datakit::GuiLayoutFiles(file, layouts, &files, &error)) << error;
        for (const datakit::BigEntry& f : files)
            Write((".\\FRONTEND\\GUI\\" + f.name).c_str(), std::string(f.data.begin(), f.data.end()));
    }

    GameRules* rules = nullptr;

private:
    const char* mListsIni;
};
