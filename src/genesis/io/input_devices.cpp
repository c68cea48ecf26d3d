/*
 * Turns each frame's host input into the bytes a controller port answers with, and into demo
 * records. For a port, input_source_read fills a ButtonBlock through the input_source_table entry
 * picked by the slot's configured source. input_device_run then hands that block to the
 * input_device_table routine picked by the port's type. Pad and mouse routines build their
 * sequences into controller_ports and record the same buttons as demo payloads; the gun routine
 * moves a cursor kept inside gun_screen and arms the light gun; a multitap reads its other three
 * slots itself. The payload converters turn a record back into a block, so playback rebuilds
 * identical sequences through the same builders.
 */
#include "genesis/io/input_devices.h"

#include <algorithm>

#include "base/config.h"
#include "genesis/io/controller_ports.h"
#include "genesis/io/demo_stream.h"
#include "genesis/io/lightgun.h"
#include "genesis/vdp/render_output.h"
#include "settings/key_map.h"

namespace varn {

// Bounds for the gun cursor; input_update_reset puts them back to 320 x 224.
GunScreen gun_screen{};

namespace {

constexpr s32 kKeyStep = 8;  // movement a held direction key or joystick push gives

// Bit 7 of a host state byte is the pressed flag: 0x80 gives 1, 0x7F gives 0.
u32 down(u8 state_byte) { return (state_byte >> 7) & 1; }

// Keeps scaled mouse movement in s16 range: dx 5000 times 8 is 40000, which becomes 0x7FFF.
s16 saturate16(s64 v) { return static_cast<s16>(std::clamp<s64>(v, -0x8000, 0x7FFF)); }

void source_keyboard(u32 slot, const HostInputState& host, ButtonBlock& b) {
    const KeyMap& map = cfg_key_maps[slot];
    // Every pad button is overwritten here, each read from host.keyboard at the key code that the
    // slot's map holds for it.
    for (u32 i = 0; i < kPadButtons; ++i)
        b.pressed[i] =
            static_cast<u8>(down(host.keyboard[map.keys[i].load(std::memory_order_relaxed)]));
    // Opposite keys held together cancel: Up and Down give 8 - 8 = 0.
    s32 v = 0, h = 0;
    if (b.pressed[kBtnUp]) v += kKeyStep;
    if (b.pressed[kBtnDown]) v -= kKeyStep;
    if (b.pressed[kBtnRight]) h += kKeyStep;
    if (b.pressed[kBtnLeft]) h -= kKeyStep;
    b.move_v = static_cast<s16>(v);
    b.move_h = static_cast<s16>(h);
}

}  // namespace

// There is no dead zone: any axis value other than the stored centre counts as a push. Direction
// bits are only ever set, never cleared, so this relies on the caller's cleared block. Example:
// centre 0x8000 and y 0x7FFF sets Up and move_v 8.
void input_source_joystick(u32 slot, const HostInputState& host, ButtonBlock& b) {
    const KeyMap& map       = cfg_key_maps[slot];
    const HostJoystick& joy = host.joystick;
    const u32 y             = joy.y & 0xFFFF;
    const u32 x             = joy.x & 0xFFFF;
    const u32 centre_v      = map.axis_centre[0].load(std::memory_order_relaxed);
    const u32 centre_h      = map.axis_centre[1].load(std::memory_order_relaxed);
    if (y < centre_v) {
        b.pressed[kBtnUp] = 1;
        b.move_v          = kKeyStep;
    } else if (y > centre_v) {
        b.pressed[kBtnDown] = 1;
        b.move_v            = -kKeyStep;
    }
    if (x < centre_h) {
        b.pressed[kBtnLeft] = 1;
        b.move_h            = -kKeyStep;
    } else if (x > centre_h) {
        b.pressed[kBtnRight] = 1;
        b.move_h             = kKeyStep;
    }
    // Joystick button i fills pressed[kBtnStart + i], following the enum's order after Start: A,
    // B, C, X, Y, Z, Mode.
    for (u32 i = 0; i < kKeyMapJoyButtons; ++i)
        b.pressed[kBtnStart + i] = static_cast<u8>(
            down(joy.record_byte(map.joy_buttons[i].load(std::memory_order_relaxed))));
}

namespace {

void source_mouse(u32, const HostInputState& host, ButtonBlock& b) {
    // Settings allow 1-8; anything larger only saturates sooner.
    const s64 mult       = std::min<u32>(cfg(cfg_mouse_sensitivity_multiplier), 0x10000);
    b.move_h             = saturate16(s64{host.mouse.dx} * mult);
    // Host dy is negated so that the block keeps positive meaning up: dy 3 with multiplier 2 gives
    // move_v -6, which presses Down.
    b.move_v             = saturate16(-s64{host.mouse.dy} * mult);
    // The directions follow the sign of the movement, so a pad-style reader still sees the motion.
    b.pressed[kBtnLeft]  = b.move_h < 0;
    b.pressed[kBtnRight] = b.move_h > 0;
    b.pressed[kBtnUp]    = b.move_v > 0;
    b.pressed[kBtnDown]  = b.move_v < 0;
    b.pressed[kBtnC]     = static_cast<u8>(down(host.mouse.buttons[0]));
    b.pressed[kBtnB]     = static_cast<u8>(down(host.mouse.buttons[1]));
    b.pressed[kBtnA]     = static_cast<u8>(down(host.mouse.buttons[2]));
    b.pressed[kBtnStart] = static_cast<u8>(down(host.mouse.buttons[3]));
}

// Active-low bit: 1 while the button is up.
u32 up(const ButtonBlock& b, PadButton k) { return b.pressed[k] ? 0 : 1; }
// Active-high counterpart of up().
u32 on(const ButtonBlock& b, PadButton k) { return b.pressed[k] ? 1 : 0; }

// Example: Start and C pressed give 0b1001 = 9.
u32 sacb(const ButtonBlock& b) {  // Start, A, B, C as a mouse or gun reports them
    return on(b, kBtnStart) << 3 | on(b, kBtnA) << 2 | on(b, kBtnB) << 1 | on(b, kBtnC);
}
u32 mxyz(const ButtonBlock& b) {
    return on(b, kBtnMode) << 3 | on(b, kBtnX) << 2 | on(b, kBtnY) << 1 | on(b, kBtnZ);
}

// Bit 1 is move_v's sign and bit 0 move_h's: move_h -3 with move_v 4 gives 1.
u32 sign_bits(const ButtonBlock& b) {
    return ((static_cast<u16>(b.move_v) >> 15) & 1) << 1 | ((static_cast<u16>(b.move_h) >> 15) & 1);
}
// Two's complement low byte: -3 gives 0xFD.
u32 low8(s16 v) { return static_cast<u16>(v) & 0xFF; }

// Gun cursor: follows the movement, stopping at the screen's edges.
u32 gun_axis(u32 pos, s32 delta, u32 limit) {
    // The sum wraps in 16 bits, and any result with bit 15 set counts as past the left or top edge
    // and becomes 0. Example: pos 2 with delta -8 gives 0xFFFA, which becomes 0. The result is
    // then capped at limit.
    u32 v = (pos + static_cast<u32>(delta)) & 0xFFFF;
    if (v & 0x8000) v = 0;
    return std::min(v, limit);
}

void run_gun(u32 port, u32 type, const ButtonBlock& b) {
    ControllerPort& p = controller_ports[port];
    // A screen 5 pixels wide or less (8 tall or less) pins the cursor at 0.
    const u32 max_x   = gun_screen.width > 5 ? gun_screen.width - 5 : 0;
    const u32 max_y   = gun_screen.height > 8 ? gun_screen.height - 8 : 0;
    p.gun_x           = gun_axis(p.gun_x, b.move_h, max_x);
    // Screen y grows downward while move_v is positive up, hence the negation.
    p.gun_y           = gun_axis(p.gun_y, -s32{b.move_v}, max_y);

    // input_frame_update clears text[0] each frame, so the cursor glyph shows only while a gun
    // routine runs.
    overlay_text.x       = p.gun_x;
    overlay_text.y       = p.gun_y;
    overlay_text.text[0] = 0x7F;  // the cursor glyph
    overlay_text.text[1] = 0;

    // The trigger-B gun answers zeros except at step 4, which holds Start, A, B and C active-high.
    if (type == kPortGunB) {
        p.gun_b_seq.fill(0);
        p.gun_b_seq[4] = static_cast<u8>(sacb(b));
        if (b.pressed[kBtnB]) lightgun_arm(p.gun_x, p.gun_y);  // every frame while held
        return;
    }
    // Button nibbles here are active-low under 0x30: only A pressed gives sacb 4, and ~4 & 0xF =
    // 0xB, so 0x3B.
    p.gun_c_seq = {0x30,
                   0x33,
                   static_cast<u8>(0x30 | (~sacb(b) & 0xF)),
                   0x30,
                   static_cast<u8>(0x30 | (~mxyz(b) & 0xF)),
                   0x30};
    // gun_c_held stays set while C is held, so holding C arms the gun only once; releasing C
    // clears it.
    if (!b.pressed[kBtnC]) {
        p.gun_c_held = 0;
    } else if (!p.gun_c_held) {  // once per press
        p.gun_c_held = 1;
        lightgun_arm(p.gun_x, p.gun_y);
    }
}

void record_pad(u32 player, bool six_button, const ButtonBlock& b) {
    if (six_button) {
        demo_record_pad6(player, pad_payload(b));
    } else {
        // A three-button record keeps bits 0-7 only: the directions, C, B, A and Start.
        demo_record_pad3(player, pad_payload(b) & 0xFF);
    }
}

// ---- Device routines by port type ----

void device_pad(u32 port, u32 player, ButtonBlock& b, const HostInputState&) {
    build_pad_sequence(port, b);
    // Both pad types share this routine; the port's type decides whether the six-button record is
    // written.
    record_pad(player, port_type(port) == kPortPad6, b);
}

void device_mouse(u32 port, u32 player, ButtonBlock& b, const HostInputState&) {
    build_mouse_sequence(port, b);
    demo_record_mouse(player, mouse_payload(b));
}

// A gun writes no demo record.
void device_gun(u32 port, u32, ButtonBlock& b, const HostInputState&) {
    run_gun(port, port_type(port), b);
}

void device_multitap(u32 port, u32 player, ButtonBlock& block, const HostInputState& host) {
    // The four blocks start cleared, as input_source_read requires. Slot 0 is the caller's block;
    // port 1 reads slots 5, 6 and 7 here.
    std::array<ButtonBlock, kSubPortsPerTap> blocks{};
    blocks[0] = block;
    for (u32 k = 1; k < kSubPortsPerTap; ++k)
        input_source_read(port * kSubPortsPerTap + k, host, blocks[k]);
    build_multitap_sequence(port, blocks);
    for (u32 k = 0; k < kSubPortsPerTap; ++k) {
        const u32 sub = sub_port_type(port, k);
        // Each sub-port records under player + k. Sub-ports that are neither mouse nor pad record
        // nothing.
        if (sub == kSubMouse) {
            demo_record_mouse(player + k, mouse_payload(blocks[k]));
        } else if (sub == kSubPad3 || sub == kSubPad6) {
            record_pad(player + k, sub == kSubPad6, blocks[k]);
        }
    }
}

}  // namespace

void input_source_read(u32 slot, const HostInputState& host, ButtonBlock& block) {
    // Slots past kPlayerSlots leave the cleared block as it is, so nothing reads as pressed.
    if (slot >= kPlayerSlots) return;
    const u32 source = cfg(cfg_input_device[slot]);
    // A source index past the table, or a null entry such as kSourceNone's, leaves the block
    // untouched.
    if (source < input_source_table.size() && input_source_table[source] != nullptr)
        input_source_table[source](slot, host, block);
}

void build_pad_sequence(u32 port, const ButtonBlock& b) {
    // Buttons are active-low with bit 6 set. With nothing pressed, h is 0x7F and l is 0x33,
    // because l's bits 2-3 are always 0.
    const u8 h =
        static_cast<u8>(0x40 | up(b, kBtnC) << 5 | up(b, kBtnB) << 4 | up(b, kBtnRight) << 3 |
                        up(b, kBtnLeft) << 2 | up(b, kBtnDown) << 1 | up(b, kBtnUp));
    const u8 l = static_cast<u8>(up(b, kBtnStart) << 5 | up(b, kBtnA) << 4 | up(b, kBtnDown) << 1 |
                                 up(b, kBtnUp));
    const u8 extra = static_cast<u8>(up(b, kBtnMode) << 3 | up(b, kBtnX) << 2 | up(b, kBtnY) << 1 |
                                     up(b, kBtnZ));
    auto& s        = controller_ports[port].pad_seq;
    // Steps 0-4 are the plain pad; with TH low a third time the six-button pad reads 0 on
    // the direction bits (its signature), then its extra buttons with TH high, then all
    // four direction bits set before the sequence repeats.
    s[0] = h;
    s[1] = l;
    s[2] = h;
    s[3] = l;
    s[4] = h;
    s[5] = l & 0x30;
    s[6] = static_cast<u8>((h & 0x70) | extra);
    s[7] = static_cast<u8>((l & 0x30) | 0x0F);
    s[8] = h;
    s[9] = l;
}

void build_mouse_sequence(u32 port, const ButtonBlock& b) {
    // Example: move_h -3 gives 0xFD, which becomes the steps 0x0F and 0x1D.
    const u32 x = low8(b.move_h);
    const u32 y = low8(b.move_v);
    // Handshake nibbles, then signs (the overflow bits 2-3 stay 0), buttons and the two
    // movement bytes, high nibble first.
    controller_ports[port].mouse_seq = {0x10,
                                        0x00,
                                        0x1B,
                                        0x0F,
                                        0x1F,
                                        static_cast<u8>(sign_bits(b)),
                                        static_cast<u8>(0x10 | sacb(b)),
                                        static_cast<u8>(x >> 4),
                                        static_cast<u8>(0x10 | (x & 0xF)),
                                        static_cast<u8>(y >> 4),
                                        static_cast<u8>(y & 0xF)};
}

// Four header bytes come first. Then each sub-port's type nibble follows, with bit 4 set on odd k.
// Data nibbles start at index 8.
void build_multitap_sequence(u32 port, const std::array<ButtonBlock, 4>& blocks) {
    auto& s = controller_ports[port].multitap_seq;
    s.fill(0);
    s[0] = 0x13;
    s[1] = 0x1F;
    s[2] = 0x00;
    s[3] = 0x10;
    for (u32 k = 0; k < kSubPortsPerTap; ++k)
        s[4 + k] = static_cast<u8>((sub_port_type(port, k) & 0xF) + ((k & 1) ? 0x10 : 0));

    u32 index   = 8;
    auto append = [&](u32 nibble) {
        // Bit 4 follows the index's parity, so index 8 gives 0x0n and index 9 gives 0x1n. Nibbles
        // past the array's end are dropped, but they are still counted.
        if (index < s.size()) s[index] = static_cast<u8>((nibble & 0xF) | (index & 1) << 4);
        ++index;
    };
    for (u32 k = 0; k < kSubPortsPerTap; ++k) {
        const ButtonBlock& b = blocks[k];
        switch (sub_port_type(port, k)) {
            case kSubPad3:
            case kSubPad6:
                // The inversion makes the nibble active-low, and append keeps only 4 bits: Up
                // alone gives ~1 & 0xF = 0xE.
                append(~(on(b, kBtnRight) << 3 | on(b, kBtnLeft) << 2 | on(b, kBtnDown) << 1 |
                         on(b, kBtnUp)));
                append(~(on(b, kBtnStart) << 3 | on(b, kBtnA) << 2 | on(b, kBtnC) << 1 |
                         on(b, kBtnB)));
                if (sub_port_type(port, k) == kSubPad6) append(~mxyz(b));
                break;
            case kSubMouse:
                append(sign_bits(b));
                append(sacb(b));
                append(low8(b.move_h) >> 4);
                append(low8(b.move_h));
                append(low8(b.move_v) >> 4);
                append(low8(b.move_v));
                break;
            default:
                break;  // nothing answers
        }
    }
}

// Example: Up and Start give 0x81.
u32 pad_payload(const ButtonBlock& b) {
    return on(b, kBtnUp) | on(b, kBtnDown) << 1 | on(b, kBtnLeft) << 2 | on(b, kBtnRight) << 3 |
           on(b, kBtnC) << 4 | on(b, kBtnB) << 5 | on(b, kBtnA) << 6 | on(b, kBtnStart) << 7 |
           on(b, kBtnZ) << 8 | on(b, kBtnY) << 9 | on(b, kBtnX) << 10 | on(b, kBtnMode) << 11;
}

u32 mouse_payload(const ButtonBlock& b) {
    // Example: move_h -3, move_v 4 and A pressed give flags 0x41, so the result is 0x04FD41.
    return (sign_bits(b) | sacb(b) << 4) | low8(b.move_h) << 8 | low8(b.move_v) << 16;
}

// kOrder mirrors pad_payload's bit layout; movement stays 0.
ButtonBlock block_from_pad_payload(u32 payload) {
    static constexpr PadButton kOrder[12] = {kBtnUp, kBtnDown, kBtnLeft, kBtnRight,
                                             kBtnC,  kBtnB,    kBtnA,    kBtnStart,
                                             kBtnZ,  kBtnY,    kBtnX,    kBtnMode};
    ButtonBlock b;
    for (u32 i = 0; i < 12; ++i) b.pressed[kOrder[i]] = static_cast<u8>((payload >> i) & 1);
    return b;
}

ButtonBlock block_from_mouse_payload(u32 payload) {
    ButtonBlock b;
    const u32 flags      = payload & 0xFF;
    const u32 x          = (payload >> 8) & 0xFF;
    const u32 y          = (payload >> 16) & 0xFF;
    // The sign flag restores the high byte: flag set with x 0xFD gives 0xFFFD, which is -3.
    b.move_h             = static_cast<s16>((flags & 1) ? (0xFF00 | x) : x);
    b.move_v             = static_cast<s16>((flags & 2) ? (0xFF00 | y) : y);
    b.pressed[kBtnC]     = (flags >> 4) & 1;
    b.pressed[kBtnB]     = (flags >> 5) & 1;
    b.pressed[kBtnA]     = (flags >> 6) & 1;
    b.pressed[kBtnStart] = (flags >> 7) & 1;
    return b;
}

void input_device_run(u32 port, u32 player, ButtonBlock& block, const HostInputState& host) {
    // Masking keeps the controller_ports index at 0 or 1; a type past the table, or a null entry,
    // does nothing.
    port &= 1;
    const u32 type = port_type(port);
    if (type < input_device_table.size() && input_device_table[type] != nullptr)
        input_device_table[type](port, player, block, host);
}

namespace {
// Entry 3 (kSourceNone) is null, so a slot set to none gives an untouched block.
constexpr std::array<InputSourceFn, 4> kMainSources = {source_keyboard, input_source_joystick,
                                                       source_mouse, nullptr};
// Copying into the six-entry table compiles only while kPortTypes is 6.
constexpr std::array<InputDeviceFn, kPortTypes> kMainDevices = {
    device_pad, device_pad, device_mouse, device_gun, device_multitap, device_gun};
}  // namespace

std::array<InputSourceFn, 4> input_source_table = kMainSources;
std::array<InputDeviceFn, 6> input_device_table = kMainDevices;

void input_tables_reset() {
    input_source_table = kMainSources;
    input_device_table = kMainDevices;
}

}  // namespace varn
