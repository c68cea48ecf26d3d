// The earlier release's program on Qt's offscreen platform: its start-up and shut-down, its
// settings file in its own profile folder, its menu and its status bar.

#include "legacy/frontend/legacy_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <functional>

#include "base/config.h"
#include "frontend/app/app_fixture.h"
#include "frontend/host/sound_output.h"
#include "frontend/main_frame.h"
#include "frontend/qt_menu.h"
#include "genesis/state/save_state.h"
#include "legacy/compose_legacy.h"
#include "legacy/frontend/legacy_config.h"
#include "legacy/frontend/legacy_menu.h"
#include "legacy/frontend/recording_ui.h"
#include "media/state_file.h"
#include "runtime/thread_link.h"
#include "settings/lang_texts.h"
#include "settings/option_model.h"

namespace varn {
namespace {

namespace fs = std::filesystem;

// Each override records its step name and then calls the base, so start-up and shut-down keep
// their real behaviour. In cpu_check the comma operator makes the base call's result the return
// value, so a failing check still fails start().
class RecordingLegacyApp : public LegacyApp {
  public:
    // Hook names in the order they ran. The tests clear this between start-up and shut-down, so
    // each phase is compared on its own.
    std::vector<std::string> steps;
    // Text of every message box the app raised. The override never calls the base, so no modal
    // dialog can block a run on the offscreen platform.
    std::vector<std::string> messages;

    // Makes the protected command handler reachable, so a test can trigger a menu command by id as
    // if the user chose it.
    void press(u32 id) { command(id); }

  protected:
    bool cpu_check() override { return steps.push_back("cpu"), LegacyApp::cpu_check(); }
    void sound_init() override { steps.push_back("sound"), LegacyApp::sound_init(); }
    void machine_close() override { steps.push_back("machine_close"), LegacyApp::machine_close(); }
    void thread_end() override { steps.push_back("thread_end"), LegacyApp::thread_end(); }
    void ini_write() override { steps.push_back("ini_write"), LegacyApp::ini_write(); }
    void message_box(const std::string& text) override { messages.push_back(text); }
};

// The file commands' messages and dialogs, in place of the window's while it lives.
struct WatchedUi : RecordingUi {
    // Members are initialised before the constructor body runs, so this captures the UI installed
    // before this object replaces it with itself.
    MediaUi& window = media_ui();
    WatchedUi() { media_set_ui(this); }
    // Putting the saved UI back here means the enclosing braces decide how long file messages and
    // dialogs go to this recorder.
    ~WatchedUi() override { media_set_ui(&window); }
    // Copying is forbidden so that only one object holds the saved pointer and restores it.
    WatchedUi(const WatchedUi&)            = delete;
    WatchedUi& operator=(const WatchedUi&) = delete;
};

class LegacyAppTest : public EmuAppTest {
  protected:
    // The earlier release's settings file, in its own "varn-legacy" folder under the test profile,
    // apart from the main program's ini().
    fs::path legacy_ini() const { return profile / "varn-legacy" / "VARN.INI"; }
    // gs_registers_slot and the config keys are process-wide. Both are reset before the base
    // teardown so that one test's changes do not carry into the next.
    void TearDown() override {
        gs_registers_slot = gs_state_load_registers;
        config_load_defaults(config_keys());
        EmuAppTest::TearDown();
    }
};

TEST_F(LegacyAppTest, RunsSilentWritesItsOwnSettingsAndStopsTheThreadBeforeClosingTheMachine) {
    fs::create_directories(legacy_ini().parent_path());
    { std::ofstream(legacy_ini()) << "GENDisableZ80=0\nRegionOrder=7\nLayers=12\n"; }
    RecordingLegacyApp app;
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.steps, (std::vector<std::string>{"cpu", "sound"}));
    // A sound object exists, but it reports itself disabled.
    EXPECT_FALSE(app.sound()->enabled()) << "no sound device is opened";
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(cfg(cfg_disable_z80), 0u);

    app.steps.clear();
    // Closing the frame drives the whole shut-down. The expected order has the emulation thread
    // end before the machine closes, and the settings are written last.
    app.frame()->close();
    EXPECT_EQ(app.steps, (std::vector<std::string>{"thread_end", "machine_close", "ini_write"}));
    EXPECT_FALSE(emu_thread_alive());
    std::ifstream in(legacy_ini());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The leading newline anchors the match, so a longer key ending in the same text cannot
    // satisfy it.
    EXPECT_NE(text.find("\nGENDisableZ80=0\n"), std::string::npos);
    // The out-of-range 7 read at start comes back out as 0.
    EXPECT_NE(text.find("\nRegionOrder=0\n"), std::string::npos);
    EXPECT_EQ(text.find("Layers"), std::string::npos);
    // This key was not in the input file, so its line must come from the default values.
    EXPECT_NE(text.find("SCDUseCartridgeBatteryRAMs=0"), std::string::npos);
    EXPECT_FALSE(fs::exists(ini())) << "the main program's settings are not touched";
}

// Every command id of a menu tree, and every popup title.
void walk(const std::vector<MenuEntry>& entries, std::vector<u32>& ids,
          std::vector<std::string>& titles) {
    // Collects item ids and popup titles depth-first through nested popups.
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Kind::kItem) ids.push_back(e.id);
        if (e.kind == MenuEntry::Kind::kPopup) {
            titles.emplace_back(e.text);
            walk(e.children, ids, titles);
        }
        // An empty popup is a failure. As a fatal assertion it also ends this walk early.
        ASSERT_FALSE(e.kind == MenuEntry::Kind::kPopup && e.children.empty()) << e.text;
    }
}

TEST(LegacyMenu, IsTheMainMenuLessWhatTheEarlierReleaseLacksWithItsOwnTwoItems) {
    std::vector<u32> ids;
    std::vector<std::string> titles;
    walk(legacy_menu_entries(), ids, titles);
    // Requires exactly one occurrence, so a command listed twice in the menu fails as surely as a
    // missing one.
    const auto has       = [&ids](u32 id) { return std::count(ids.begin(), ids.end(), id) == 1; };
    const auto has_popup = [&titles](const char* t) {
        return std::count(titles.begin(), titles.end(), t) > 0;
    };
    for (u32 id : {cmd::kLoadRom,
                   cmd::kBootSegaCd,
                   cmd::kLoadState,
                   cmd::kSaveState,
                   cmd::kLoadDemo,
                   cmd::kSaveDemo,
                   cmd::kLoadPatch,
                   cmd::kSaveScreenshot,
                   cmd::kExit,
                   cmd::kFrameSkipAuto,
                   cmd::kFrameSkip0 + 3,
                   cmd::kScreenFull,
                   cmd::kScanlinesBlank,
                   cmd::kRegionAuto,
                   cmd::kPort1First + 4,
                   cmd::kPort2First + 3,
                   kExpansionPortItems[7][2],
                   cmd::kGenUseBios,
                   cmd::kDisableZ80,
                   cmd::kAutofixChecksum,
                   cmd::k32xUseBios,
                   cmd::kErrorMsgFirst,
                   cmd::kErrorMsgFirst + 2,
                   cmd::kErrorMsgFirst + 3,
                   cmd::kAutonameDemos,
                   cmd::kPlayerFirst + 73,
                   cmd::kAbout,
                   cmd::kLegacyEnhanceVisibility,
                   cmd::kLegacyScdCartridgeBrms})
        EXPECT_TRUE(has(id)) << id;
    // These ids must be absent from the earlier release's menu. The raw numbers are used as they
    // stand.
    for (u32 id :
         {cmd::kSaveWaveLog, cmd::kHelpDatabase, cmd::kAboutKestgen, cmd::kSmsUseBios,
          cmd::kSystemRomFirst + 7, cmd::kForceDisplay, cmd::kGenSpriteLimit, cmd::kScdRamCart,
          cmd::kBrmInStates, cmd::kAutoPauseFocus, cmd::kErrorMsgFirst + 1, cmd::kPort1First + 5,
          32950u, 33818u, kExpansionPortItems[0][0] - 1, cmd::kRate44100, cmd::kStretchFirst})
        EXPECT_FALSE(has(id)) << id;
    EXPECT_FALSE(has_popup("Sound"));
    EXPECT_FALSE(has_popup("SMS"));
    EXPECT_TRUE(has_popup("Sega CD"));
}

TEST_F(LegacyAppTest, StatusBarNamesSlotsSsOrGsAndTheOwnItemsToggleWithTheirMarks) {
    RecordingLegacyApp app;
    ASSERT_TRUE(app.start());
    QtMenu* menu = app.frame()->menu();
    EXPECT_EQ(menu->action(cmd::kAutofixChecksum)->text().toStdString(), "&Autofix Checksum");

    // Choosing state slot 4 shows "SS4" in pane 3.
    app.press(cmd::kStateSlotFirst + 4);
    EXPECT_EQ(app.frame()->status_pane(3)->text().toStdString(), "SS4");
    EXPECT_EQ(app.frame()->status_pane(2)->text().toStdString(), "K");
    // The filter index is set directly, so the status bar is redrawn by hand before checking the
    // "GS" prefix.
    cfg_set(cfg_state_filter_index, 2);
    app.frame()->update_status_bar();
    EXPECT_EQ(app.frame()->status_pane(3)->text().toStdString(), "GS4");
    // Load State takes the slot from the chosen name's last hexadecimal digit, 10-15 too.
    {
        WatchedUi ui;
        // Automatic naming is off for this block and back on after it, so the file chosen in the
        // dialog decides the slot.
        cfg_set(cfg_autoname_states, 0);
        // "GAME.GSA" ends in A and gives slot 10, shown as "SSA". Lowercase "f" gives "SSF", and
        // "G.GS7" gives "SS7".
        for (auto [file, pane] :
             {std::pair{"GAME.GSA", "SSA"}, {"GAME.GSf", "SSF"}, {"G.GS7", "SS7"}}) {
            // The dialog's answer must be set before each press, because the command asks for it.
            ui.answer = FileChoice{(profile / file).string(), 1};
            app.press(cmd::kLoadState);  // no such file: nothing is loaded, the slot is taken
            EXPECT_EQ(app.frame()->status_pane(3)->text().toStdString(), pane) << file;
        }
        cfg_set(cfg_autoname_states, 1);
    }

    // Each own item starts unchecked. One press sets its config word to 1 and checks its menu
    // mark.
    for (auto [id, word] : {std::pair{cmd::kLegacyEnhanceVisibility, &cfg_enhance_visibility},
                            std::pair{cmd::kLegacyScdCartridgeBrms, &legacy_scd_cartridge_brms}}) {
        EXPECT_FALSE(menu->action(id)->isChecked());
        app.press(id);
        EXPECT_EQ(cfg(*word), 1u);
        EXPECT_TRUE(menu->action(id)->isChecked());
    }
    // Closing writes the settings file, which must now carry both toggled values.
    app.frame()->close();
    std::ifstream in(legacy_ini());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("\nEnhanceVisibility=1\n"), std::string::npos);
    EXPECT_NE(text.find("\nSCDUseCartridgeBatteryRAMs=1\n"), std::string::npos);
    // These globals are set back by hand so later tests start from 0.
    cfg_set(legacy_scd_cartridge_brms, 0);
    cfg_set(cfg_enhance_visibility, 0);
    state_slot = 0;
}

// A Master System image named on the command line is refused in the release's own words.
TEST_F(LegacyAppTest, RefusesAMasterSystemImageInItsOwnWords) {
    const fs::path image = VARN_TESTDATA_DIR "/roms/sms/inlib_demo.sms";
    // The test is skipped, rather than failed, when the shared image folder is not present.
    if (!fs::exists(image)) GTEST_SKIP() << "shared test images absent";
    RecordingLegacyApp app;
    ASSERT_TRUE(app.start());
    {
        WatchedUi ui;
        // The refusal goes through the media UI, so it arrives in the watched recorder rather than
        // in the app's messages.
        app.load_image(image.string());
        EXPECT_EQ(ui.messages, std::vector<std::string>{kLegacyNoSmsText});
    }
    // After the refusal, no machine is left running.
    EXPECT_EQ(emu_state_flags.load() & kStateMachineRunning, 0u);
    app.frame()->close();
}

TEST_F(LegacyAppTest, TheLanguageFileRenamesTheEarlierMenusOwnEntries) {
    fs::create_directories(legacy_ini().parent_path());
    {
        // The language file sits beside VARN.INI. Only the three keys it names change their text;
        // the others keep their defaults.
        std::ofstream(legacy_ini().parent_path() / "VARN_LNG.INI")
            << "[Menu]\nMEN_CFG_INP=Entrada\nMEN_CFG_GFX_ENV=&Mejorar\nMEN_CFG_MAC=Maquina\n";
    }
    RecordingLegacyApp app;
    ASSERT_TRUE(app.start());
    // Config without the Sound menu: File IO, Graphics, Input, GUI, a separator, Machine.
    const QList<QAction*> config = app.frame()->menuBar()->actions()[1]->menu()->actions();
    ASSERT_EQ(config.size(), 6);
    EXPECT_EQ(config[1]->text().toStdString(), "Graphics");
    EXPECT_EQ(config[2]->text().toStdString(), "Entrada");
    EXPECT_EQ(config[3]->text().toStdString(), "GUI");
    EXPECT_EQ(config[5]->text().toStdString(), "Maquina");
    EXPECT_EQ(app.frame()->menu()->action(cmd::kLegacyEnhanceVisibility)->text().toStdString(),
              "&Mejorar");
    app.frame()->close();
    // Language texts are global, so they are reset for the tests that follow.
    lang_texts_reset();
}

}  // namespace
}  // namespace varn
