// The window program's start-up and shut-down, its request handling and its picture, on
// Qt's offscreen platform with SDL's dummy sound driver.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/config.h"
#include "frontend/emu_app.h"
#include "frontend/host/display.h"
#include "frontend/host/request_queue.h"
#include "frontend/host/sound_output.h"
#include "frontend/main_frame.h"
#include "frontend/qt_media_ui.h"
#include "genesis/io/demo_stream.h"
#include "media/image_loader.h"
#include "media/load_detect.h"
#include "media/machine_boot.h"
#include "media/system_roms.h"
#include "runtime/thread_link.h"
#include "settings/config_paths.h"
#include "settings/ini_file.h"
#include "settings/lang_texts.h"

namespace varn {
namespace {

namespace fs = std::filesystem;

// Runs the real steps, records their order and can make one of them fail.
class RecordingApp : public EmuApp {
  public:
    // Names of the overridden steps in the order they ran, through start-up and shut-down alike;
    // the tests clear it between phases so each phase is compared alone.
    std::vector<std::string> steps;
    // Texts that would have gone into a message box; the message_box override keeps them here
    // instead of showing them.
    std::vector<std::string> messages;
    // Name of the step to report as failed; `step` compares it with each step's name, and no step
    // in the lists below is named by its default.
    std::string fail;

  protected:
    // Records the name and passes the real result on, unless `fail` names this step; the base step
    // has already run by then, so a forced failure of "components" or "frame" comes after their
    // real work.
    bool step(const char* name, bool ok) {
        steps.push_back(name);
        return ok && fail != name;
    }
    bool components_init() override { return step("components", EmuApp::components_init()); }
    bool create_frame() override { return step("frame", EmuApp::create_frame()); }
    void lang_load() override { steps.push_back("lang"), EmuApp::lang_load(); }
    // A forced CPU failure skips the real check entirely and raises the box the check would raise,
    // so the test can compare the message text.
    bool cpu_check() override {
        if (fail == "cpu") {
            steps.push_back("cpu");
            message_box(lang_text(lang::ERM_SYS_MMX));
            return false;
        }
        return step("cpu", EmuApp::cpu_check());
    }
    void ini_read() override { steps.push_back("ini_read"), EmuApp::ini_read(); }
    void dll_bind_optional() override { steps.push_back("dll_bind"), EmuApp::dll_bind_optional(); }
    void display_pre_init() override { steps.push_back("display_pre"), EmuApp::display_pre_init(); }
    // As with the CPU check: a forced failure never calls the real display set-up and shows its
    // box instead.
    bool display_init() override {
        if (fail == "display") {
            steps.push_back("display");
            message_box(lang_text(lang::ERM_GFX_DX));
            return false;
        }
        return step("display", EmuApp::display_init());
    }
    void sound_init() override { steps.push_back("sound"), EmuApp::sound_init(); }
    void input_init() override { steps.push_back("input"), EmuApp::input_init(); }
    // A forced failure never calls the base thread_start, so no emulation thread exists afterwards
    // and the test can expect emu_thread_alive() to be false.
    bool thread_start() override {
        if (fail == "thread") return step("thread", false);
        return step("thread", EmuApp::thread_start());
    }
    void machine_close() override { steps.push_back("machine_close"), EmuApp::machine_close(); }
    void thread_end() override { steps.push_back("thread_end"), EmuApp::thread_end(); }
    void code_cache_release() override {
        steps.push_back("code_cache_release"), EmuApp::code_cache_release();
    }
    void ini_write() override { steps.push_back("ini_write"), EmuApp::ini_write(); }
    void dll_release() override { steps.push_back("dll_release"), EmuApp::dll_release(); }
    void devices_release() override { steps.push_back("devices"), EmuApp::devices_release(); }
    // Collects the text rather than opening a window, so the tests run with no one to close a box.
    void message_box(const std::string& text) override { messages.push_back(text); }
};

// The order start() must call the steps in; the frame and language come before the CPU check, so
// the failure boxes can be shown in the loaded language.
const std::vector<std::string> kStartSteps    = {"components", "frame",    "lang",        "cpu",
                                                 "ini_read",   "dll_bind", "display_pre", "display",
                                                 "sound",      "input",    "thread"};
// The order the close box must tear down in; the machine is closed before the thread ends and the
// settings are written before the libraries are released.
const std::vector<std::string> kShutdownSteps = {
    "machine_close", "thread_end", "code_cache_release", "ini_write", "dll_release", "devices"};

// The window's box for a missing system ROM: the loader's text, then on a second line the
// file it looked for and, for a 32X cartridge, how to start one without the 32X files.
TEST_F(EmuAppTest, AMissingSystemRomsBoxSaysWhereItLookedAndHowToDoWithout) {
    // Collects the loader's message boxes; built with no parent widget and a callback that does
    // nothing.
    class RecordingUi : public QtMediaUi {
      public:
        RecordingUi() : QtMediaUi(nullptr, [] {}) {}
        void message_box(const std::string& text) override { messages.push_back(text); }
        std::vector<std::string> messages;
    } ui;
    media_set_ui(&ui);
    // bios_load looks in the program folder, so it is pointed at the test profile for the run and
    // put back at the end, leaving later tests unaffected.
    const fs::path folder_before = config_program_folder;
    config_program_folder        = profile;
    const std::string without_32x_files =
        " To start 32X games from their cartridge header without these files, turn Config > "
        "Machine > 32X > Use System ROMs off.";
    struct Case {
        SystemRom rom;
        u32 mode;
        std::string file;
        std::string hint;
    };
    // Only the 32X master ROM carries the hint about turning the system ROMs off; the 32X
    // 68000-side ROM, asked for in Sega CD mode, gets none.
    for (const Case& c : {Case{kRom32xMaster, kMode32x, "32X_M_BIOS.BIN", without_32x_files},
                          Case{kRom32x68k, kModeSegaCd, "32X_G_BIOS.BIN", ""},
                          Case{kRomScdUs, kModeSegaCd, "us_scd1_9210.bin", ""}}) {
        ui.messages.clear();
        image_loader.load_mode = c.mode;
        // A file not found loads nothing, so the result is 0.
        EXPECT_EQ(bios_load(c.rom), 0u);
        // For the first case the expected box is ".\32X_M_BIOS.BIN not found." then, on a new
        // line, "Looked for as <profile>/32X_M_BIOS.BIN." with the hint appended.
        EXPECT_EQ(ui.messages,
                  std::vector<std::string>{".\\" + c.file + " not found.\nLooked for as " +
                                           (profile / c.file).string() + "." + c.hint})
            << c.file;
    }
    // The load mode and program folder are globals shared with other tests, so both are reset
    // here.
    image_loader.load_mode = 0;
    config_program_folder  = folder_before;
    media_set_ui(nullptr);
}

TEST_F(EmuAppTest, StartUpAndShutDownRunInOrderAndTheSettingsAreWrittenAtExit) {
    RecordingApp app;
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.steps, kStartSteps);
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(gui_ready.load(), 1u);
    EXPECT_TRUE(emu_thread_alive());
    EXPECT_EQ(emu_thread_state.load(), kThreadIdle);
    EXPECT_EQ(cfg(cfg_enable_status_bar), 1u);
    ASSERT_NE(app.sound(), nullptr);
    EXPECT_TRUE(app.sound()->enabled());

    // Cleared so only what the close box sets off is compared with kShutdownSteps.
    app.steps.clear();
    app.frame()->close();  // the close box
    EXPECT_EQ(app.steps, kShutdownSteps);
    EXPECT_EQ(gui_ready.load(), 0u);
    EXPECT_FALSE(emu_thread_alive());
    const std::string text = ini_text();
    // A value from the screen-size setting in the written file shows the settings were saved at
    // exit.
    EXPECT_NE(text.find("ScreenSize=0"), std::string::npos) << text;

    app.steps.clear();
    // Nothing may be recorded: shut-down runs only once however many closes arrive.
    app.shutdown();  // a second close does nothing
    EXPECT_TRUE(app.steps.empty());
}

TEST_F(EmuAppTest, StartUpThatEndsEarlyWritesNoSettingsAndLeavesNoThread) {
    struct Case {
        const char* fail;
        const char* message;  // nullptr: none expected
    };
    // The thread failure shows no box, so its message check is skipped.
    const Case cases[] = {
        {"cpu", "VARN requires MMX."},
        {"display", "You must have DirectX installed."},
        {"thread", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        {
            RecordingApp app;
            app.fail = c.fail;
            EXPECT_FALSE(app.start());
            ASSERT_FALSE(app.steps.empty());
            EXPECT_EQ(app.steps.back(), c.fail);
            // Each shut-down step must be missing: an early end of start-up runs none of the
            // tear-down.
            for (const std::string& s : kShutdownSteps)
                EXPECT_EQ(std::count(app.steps.begin(), app.steps.end(), s), 0) << s;
            if (c.message != nullptr) {
                EXPECT_EQ(app.messages, std::vector<std::string>{c.message});
            }
            EXPECT_EQ(gui_ready.load(), 0u);
            EXPECT_FALSE(emu_thread_alive());
        }
        // The reader may have created the file empty; nothing was written into it.
        EXPECT_TRUE(!fs::exists(ini()) || fs::file_size(ini()) == 0);
        // Cleared so the next case starts without the path the previous reader set.
        ini_file_path.clear();
    }
}

TEST_F(EmuAppTest, PauseToggleWorksWithoutAMachine) {
    RecordingApp app;
    ASSERT_TRUE(app.start());
    // The first toggle sets the paused flag and stops the sound stream; the second clears the flag
    // and restarts the stream, all with no game loaded.
    app.toggle_pause();
    EXPECT_NE(emu_state_flags.load() & kStatePaused, 0u);
    EXPECT_FALSE(app.sound()->streaming());
    app.toggle_pause();
    EXPECT_EQ(emu_state_flags.load() & kStatePaused, 0u);
    EXPECT_TRUE(app.sound()->streaming());
    app.frame()->close();
}

TEST_F(EmuAppTest, ResetDropsADemoAndRebootsWithoutAnImageLeavingTheThreadIdle) {
    RecordingApp app;
    ASSERT_TRUE(app.start());
    // Both demo flags set so the reset can be seen to clear them.
    demo_recording.store(1);
    demo_mode.store(1);
    app.reset();
    EXPECT_EQ(demo_recording.load(), 0u);
    EXPECT_EQ(demo_mode.load(), 0u);
    EXPECT_EQ(emu_state_flags.load() & kStatePaused, 0u);
    EXPECT_EQ(emu_thread_state.load(), kThreadIdle);
    app.frame()->close();
}

TEST_F(EmuAppTest, WindowHandlesTheThreadsRequests) {
    RecordingApp app;
    ASSERT_TRUE(app.start());
    MainFrame& frame = *app.frame();
    std::vector<u32> cd;
    frame.on_cd_request = [&](const ThreadRequest& r) { cd.push_back(r.code); };

    // Pane 2 shows the thread state as letters: "K" when idle, "FF" when fast-forwarding, "P" when
    // paused.
    QLabel* pane = frame.status_pane(2);  // the thread state
    EXPECT_EQ(pane->text(), "K");
    emu_thread_state.store(kThreadFastForward);
    frame.handle_request({kRequestThreadStateChanged, 0});
    EXPECT_EQ(pane->text(), "FF");
    emu_thread_state.store(kThreadIdle);

    // The two codes in the 0x3xxxxxxx range reach on_cd_request with their codes unchanged; the
    // 0x40000000 code is dropped without reaching it.
    frame.handle_request({0x30000001, 150});
    frame.handle_request({0x30000007, 0});
    frame.handle_request({0x40000000, 0});  // not a request of this program
    EXPECT_EQ(cd, (std::vector<u32>{0x30000001, 0x30000007}));

    // Posted from the thread side, the requests arrive through the event loop.
    gui_post_to_frame(0, kRequestStop);
    emu_thread_state.store(kThreadPaused);
    gui_post_to_frame(0, kRequestThreadStateChanged);
    // Posted requests are only delivered when the event loop runs; this processes them so the pane
    // reflects the paused state.
    QApplication::processEvents();
    EXPECT_EQ(pane->text(), "P");
    emu_thread_state.store(kThreadIdle);
    app.frame()->close();
}

// The picture: the finished frame, scaled by nearest neighbour into the destination.
TEST_F(EmuAppTest, WindowPaintsTheFinishedFrameScaled) {
    RecordingApp app;
    ASSERT_TRUE(app.start());
    MainFrame& frame    = *app.frame();
    FrameImages& images = display_frame_images();
    FrameSurface s      = images.drawing_surface();
    // Fills the whole 640 x 480 surface in RGB565: red from x mod 32, green from y mod 64, blue
    // fixed at 7, so neighbouring pixels differ; for example x=3, y=2 gives 0x1847.
    for (u32 y = 0; y < 480; ++y)
        for (u32 x = 0; x < 640; ++x)
            s.pixels[y * s.pitch + x] = static_cast<u16>(((x & 31) << 11) | ((y & 63) << 5) | 7);
    images.present();

    // Screen size 0 gives scale 1 (320 x 224) and size 1 gives scale 2 (640 x 448).
    for (u32 size : {0u, 1u}) {
        SCOPED_TRACE(size);
        cfg_screen_size.store(size);
        frame.fit_to_mode();
        const u32 scale = size + 1;
        EXPECT_EQ(frame.display()->width(), static_cast<int>(320 * scale));
        EXPECT_EQ(frame.display()->height(), static_cast<int>(224 * scale));
        const QImage shot = frame.display()->grab().toImage().convertToFormat(QImage::Format_RGB16);
        ASSERT_EQ(shot.width(), static_cast<int>(320 * scale));
        int wrong = 0;
        for (u32 y = 0; y < 224 * scale; ++y) {
            for (u32 x = 0; x < 320 * scale; ++x) {
                // Nearest neighbour: output pixel (x, y) must equal source pixel (x/scale,
                // y/scale); at scale 2, output (5, 3) comes from source (2, 1).
                const u16 want = s.pixels[(y / scale) * s.pitch + x / scale];
                const u16 got  = reinterpret_cast<const u16*>(shot.constScanLine(y))[x];
                wrong += want != got;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    app.frame()->close();
}

// A game closed (a Load ROM that then fails or is cancelled closes it first) leaves the
// window as it is with no game: its plain title and a black picture.
TEST_F(EmuAppTest, AClosedGameLeavesTheTitleAndPictureOfNoGame) {
    // Uses an image from the shared test folder; the test is skipped when it is absent.
    const fs::path image = VARN_TESTDATA_DIR "/roms/genesis/version-check.bin";
    if (!fs::exists(image)) GTEST_SKIP() << "shared test images absent";
    RecordingApp app;
    ASSERT_TRUE(app.start());
    MainFrame& frame = *app.frame();
    app.load_image(image.string());
    ASSERT_NE(emu_state_flags.load() & kStateMachineRunning, 0u)
        << testing::PrintToString(app.messages);
    EXPECT_NE(frame.windowTitle(), "VARN");
    // The game's last picture, drawn while it is paused.
    emu_pause_request(kPauseUser);
    FrameImages& images = display_frame_images();
    FrameSurface s      = images.drawing_surface();
    // Every pixel white (0xFFFF), so any part of the picture that is shown is lit.
    for (u32 y = 0; y < 480; ++y)
        for (u32 x = 0; x < 640; ++x) s.pixels[y * s.pitch + x] = 0xFFFF;
    images.present();
    // Counts pixels whose RGB part is not black; the mask ignores the alpha byte that RGB32 fills
    // with 0xFF.
    auto lit = [&] {
        const QImage shot = frame.display()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n             = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) n += (shot.pixel(x, y) & 0xFFFFFF) != 0;
        return n;
    };
    EXPECT_GT(lit(), 0);

    // Closing the machine must restore the plain title and blank the picture, even though the last
    // presented frame was all white.
    machine_close();
    EXPECT_EQ(frame.windowTitle(), "VARN");
    EXPECT_EQ(lit(), 0);
    // Undoes the user pause requested above before the window closes.
    emu_resume_request(kPauseUser);
    app.frame()->close();
}

// Full screen covers the desktop as it is; the area of the configured full-screen size is
// scaled onto it keeping its shape, with black bars.
TEST_F(EmuAppTest, FullScreenLetterboxesTheConfiguredAreaOnTheDesktop) {
    RecordingApp app;
    ASSERT_TRUE(app.start());
    MainFrame& frame = *app.frame();
    // With screen size 2, the configured 640 x 400 area is what is fitted onto the desktop.
    cfg_custom_fullscreen_x.store(640);
    cfg_custom_fullscreen_y.store(400);
    cfg_screen_size.store(2);
    frame.enter_fullscreen();
    QApplication::processEvents();
    const QRect widget = frame.display()->rect();
    const QRect area   = frame.display()->area_on_widget();
    ASSERT_GT(widget.width(), 0);
    // The shape must stay 640:400 to within 4: an area of 1728 x 1080 gives 1728 * 400 / 1080 =
    // 640.
    EXPECT_NEAR(area.width() * 400.0 / area.height(), 640.0, 4.0);
    // Letterboxing fills the widget in one direction at least, with bars only on the other.
    EXPECT_TRUE(area.width() == widget.width() || area.height() == widget.height());
    // The area is centred on the widget to within a pixel in both directions.
    EXPECT_NEAR(area.center().x(), widget.center().x(), 1);
    EXPECT_NEAR(area.center().y(), widget.center().y(), 1);
    EXPECT_FALSE(frame.statusBar()->isVisible());

    // Back in a window at size 0 the display returns to 1 x 320 by 224.
    cfg_screen_size.store(0);
    frame.enter_windowed();
    QApplication::processEvents();
    EXPECT_EQ(frame.display()->width(), 320);
    EXPECT_EQ(frame.display()->height(), 224);
    // The custom full-screen size is set to 640 x 480 before closing, so later tests do not
    // inherit the 640 x 400 set above.
    cfg_custom_fullscreen_x.store(640);
    cfg_custom_fullscreen_y.store(480);
    app.frame()->close();
}

}  // namespace
}  // namespace varn
