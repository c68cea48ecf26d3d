#pragma once
// The Z80 interpreter as a template over its bus: the class with its run loop and the
// declarations of the rest, which the core's rooms define (z80/z80_core.h gathers them).
// An instance binds a context record and a
// bus type; every handler is instantiated per opcode, so nothing is decoded at run time:
// the run loop fetches four bytes, counts time and jumps through a 256-entry table.
//
// A bus type provides (all static):
//   u8   read_byte(u16 addr);            u16  read_word(u16 addr);
//   void write_byte(u16 addr, u8 v);     void write_word(u16 addr, u16 v);
//   u8   port_in(u8 port);               void port_out(u8 port, u8 v);
//   bool fetch_window(u16 pc, Z80FetchWindow& w);  // false: no code at pc
//   bool fetch_direct(u16 pc, u32& op);  // optional: the four code bytes at pc read in one
//                                        // step where the bus can (false: ask the window)
//   bool code_direct(u32 pc);  // optional, with fetch_direct: true where code runs without a
//                              // window (a jump there needs none; the window may be stale)
//   static constexpr bool kIrqCheckExact;  // check flag must equal 1 (else nonzero)
//   static constexpr bool kCountInstructions;  // count dispatches (benchmarks)
//   void add_instructions(u64 n);          // receives the count at the end of each slice
//   void on_stop();                        // the core has just stopped on an error
//   z80_cpu_context& record();  // optional: the one context the instance runs on (the
//                               // links then address it directly)
//
// The core caches the code window of the current PC in the context. A bus whose code
// memory can move under a running PC (a paging register) calls refresh_fetch after the
// change; one whose windows never move (the Genesis RAM) need not. Windows may be as small
// as the bus likes; the loop moves to the next window when PC leaves one, and a fetch that
// straddles two reads its bytes one by one through fetch_window.
//
// An undefined opcode, or code wanted where fetch_window finds none, stops the core: status
// gets kZ80StatusHalted, the bus's on_stop is called and the slice ends; run() does
// nothing until the bits are cleared.
//
// Flags follow this machine's rules: bits 3 and 5 of F are never computed from results;
// they are kept, or cleared where an instruction rebuilds F whole (CB rotates, DAA).

#include <array>
#include <type_traits>
#include <utility>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "base/types.h"
#include "z80/z80.h"
#include "z80/z80_detail.h"
#include "z80/z80_registers.h"

namespace varn {

// A run of code memory: mem[pc - lo] is the byte at pc for pc - lo < size.
struct Z80FetchWindow {
    const u8* mem;
    u32 lo;
    u32 size;
};

using Z80Handler = u32 (*)(z80_cpu_context&, u32 op);

struct Z80DispatchTables {
    std::array<Z80Handler, 256> main, cb, ed, dd, fd, ddcb, fdcb;
};

template <class Bus>
struct Z80Core : Z80Registers {
    using C = z80_cpu_context;

    // ---- run loop --------------------------------------------------------------------

    // One timeslice. Returns when the slice is over (or at once while the core is stopped).
    // Inlined into each instance's run entry, where the context is a fixed record.
    // Whether a slice takes the speed paths: as the switch stands (read at the slice's first
    // instruction), or as the caller says (a caller that reads the switch once for many
    // slices, so that no slice reads it).
    enum class Paths { kBySwitch, kOn, kOff };

    template <Paths P = Paths::kBySwitch>
    [[gnu::always_inline]] static bool paths_on() {
        if constexpr (P == Paths::kBySwitch) {
            return speed_paths_enabled();
        } else {
            return P == Paths::kOn;
        }
    }

    template <Paths P = Paths::kBySwitch>
    [[gnu::always_inline]] static void run(C& c) {
        using namespace z80_detail;
        if (c.status & kZ80StatusHalted) return;
        // Budget and booked T-states go onto the carried overshoot; when that is already at
        // or past zero the whole slice is skipped and the counter keeps the remainder.
        // All three are small (an overshoot of a few T-states, a budget of at most 256), so
        // the sum is taken in 32 bits. The counter is kept in the record from here on, so
        // that nothing has to hold it across the calls below.
        const u32 start = c.cycle_counter + static_cast<u32>(c.slice_budget) + c.extra_tstates;
        c.extra_tstates = 0;
        c.cycle_counter = start;
        if (static_cast<s32>(start) >= 0) {
            c.last_tstates = 0;
            return;
        }

        if (Bus::kIrqCheckExact ? c.irq_check == 1 : c.irq_check != 0) {
            if (!interrupt_check(c)) {
                c.last_tstates = 0;
                return finish_exit(c);
            }
        }

        // The slice's first instruction. A jump to itself there is an idle loop that nothing
        // can change before the slice ends: all its rounds are taken at once, each counting
        // R once, and so does the test that ends the slice, as the loop below would (a speed
        // path: with the paths off the loop below runs each round).
        count_r(c);
        u32 op;
        if (!fetch(c, op)) {
            c.last_tstates = 0;
            return finish_exit(c);
        }
        const u32 cnt = c.cycle_counter;
        if (const u32 cost = self_jump_cost(c, op); cost != 0 && paths_on<P>()) {
            const u32 distance = 0u - cnt;  // T-states left to zero
            // The two costs as constants, so the division is a multiplication.
            const u32 rounds = cost == 10 ? (distance + 9) / 10 : (distance + 11) / 12;
            c.r              = static_cast<u8>(c.r + rounds);
            c.last_tstates   = cost;
            c.cycle_counter  = cnt + rounds * cost;
            if constexpr (Bus::kCountInstructions) Bus::add_instructions(rounds);
            // A machine whose frame loop can count the slices of an idle core instead of
            // running them hears of it here.
            if constexpr (requires { Bus::on_self_jump(cost); }) Bus::on_self_jump(cost);
            return;
        }
        // The instructions run as chains of links (see link). Most slices are one chain;
        // the rest goes on in run_chains.
        if (static_cast<s32>(cnt) >= -kChainSpan) [[likely]]
            chain[op & 0xFF](record_arg(c), op, 0);
        else
            run_chains(c, op, cnt, 0);
        if constexpr (Bus::kCountInstructions) {
            Bus::add_instructions(links_run);
            links_run = 0;
        }
        if (c.slice_exit) chain_exit(c);
    }

    // The four bytes at PC; false when there is no code there (the core has stopped).
    static bool fetch(C& c, u32& op) {
        if (fetch_fast(c, op)) [[likely]]
            return true;
        u32 slow = 0;  // only the slow path takes an address, so `op` can stay in a register
        if (!fetch_slow(c, slow)) return false;
        op = slow;
        return true;
    }

    // The four bytes at PC where the bus or the code window has them in one piece; false
    // where fetch_slow must look.
    [[gnu::always_inline]] static bool fetch_fast(const C& c, u32& op) {
        if constexpr (requires(u32 & o) { Bus::fetch_direct(u16{}, o); }) {
            return Bus::fetch_direct(c.pc, op);
        } else {
            const u32 off = static_cast<u32>(c.pc) - c.fetch_lo;
            if (off + 4 > c.fetch_size) return false;
            op = load_le32(c.fetch_mem + off);
            return true;
        }
    }

    // T-states of `op`, the instruction at PC, when it is a jump to itself (JP nn or JR -2,
    // the way sound drivers wait), else 0.
    static u32 self_jump_cost(const C& c, u32 op) {
        if ((op & 0xFF) == 0xC3) return ((op >> 8) & 0xFFFF) == c.pc ? 10 : 0;
        return (op & 0xFFFF) == 0xFE18 ? 12 : 0;
    }

    // Points the code window at a new PC; false (core stopped) when its page holds no code.
    // Every jump, call, return, RST and interrupt acceptance goes through here: a target in
    // the current window (or where the bus runs code without one) is taken inline, the
    // window moves in move_window.
    [[gnu::always_inline]] static bool set_pc(C& c, u32 npc) {
        npc &= 0xFFFF;
        if constexpr (requires { Bus::code_direct(u32{}); }) {
            if (Bus::code_direct(npc)) [[likely]] {
                c.pc = static_cast<u16>(npc);
                return true;
            }
        }
        if (npc - c.fetch_lo >= c.fetch_size) [[unlikely]] {
            if (!move_window(c, npc)) return false;
        }
        c.pc = static_cast<u16>(npc);
        return true;
    }
    // The code window of `npc`; false, with the core stopped, when its page holds no code.
    static bool move_window(C& c, u32 npc) {
        Z80FetchWindow w;
        if (!Bus::fetch_window(static_cast<u16>(npc), w)) {
            trap(c);
            return false;
        }
        c.fetch_mem  = w.mem;
        c.fetch_lo   = w.lo;
        c.fetch_size = w.size;
        return true;
    }

    // Re-derives the code window for the current PC (after a reset, a state load or a
    // change of the memory behind it). False, with the core stopped, when there is no code.
    static bool refresh_fetch(C& c) {
        c.fetch_lo   = 0;
        c.fetch_size = 0;
        c.fetch_mem  = nullptr;
        return set_pc(c, c.pc);
    }

    static void reset(C& c, u16 sp) {
        c.last_tstates  = 0;
        c.extra_tstates = 0;
        c.halted        = 0;
        c.woken         = 0;
        c.slice_exit    = 0;
        c.iff1 = c.iff2 = 0;
        c.af            = static_cast<u16>((c.af & 0xFF00) | z80_detail::kZ);
        c.ix = c.iy = 0xFFFF;
        c.pc        = 0;
        c.sp        = sp;
        c.i         = 0;
        z80_set_r(c, 0);
        refresh_fetch(c);
    }

    // One memory refresh: the low 7 bits of R count, bit 7 stays.
    static void count_r(C& c) { ++c.r; }

    static void trap(C& c) {
        c.status |= kZ80StatusHalted;
        c.slice_exit = z80_detail::kExitTrap;
        Bus::on_stop();
    }

  private:
    // ---- chained dispatch ------------------------------------------------------------

    // How a link finds the record it works on. Where the bus names its own, the link
    // addresses that at its fixed place, so no register has to keep the record across the
    // instruction's bus calls, and the argument is empty, which passes in no register.
    // Otherwise the argument is the record's address.
    struct OwnRecord {};
    static constexpr bool kOwnRecord = requires { Bus::record(); };
    using RecordArg                  = std::conditional_t<kOwnRecord, OwnRecord, C*>;
    static RecordArg record_arg(C& c) {
        if constexpr (kOwnRecord)
            return {};
        else
            return &c;
    }
    [[gnu::always_inline]] static C& record_of(RecordArg r) {
        if constexpr (kOwnRecord)
            return Bus::record();
        else
            return *r;
    }

    // A link runs one instruction of the main table and jumps on to the next one's (see
    // z80/z80_chain.h for how a chain runs and what kChainSpan bounds).
    using Link                      = void (*)(RecordArg r, u32 op, u32 t);
    static constexpr s32 kChainSpan = 256;

    // The chains and what they hand back to (z80/z80_chain.h).
    template <int Op>
    static void link(RecordArg r, u32 op, u32 t);
    [[gnu::noinline]] static void run_chains(C& c, u32 op, u32 cnt, u32 t);
    [[gnu::noinline]] static void chain_exit(C& c);
    [[gnu::noinline]] static void finish_exit(C& c);
    [[gnu::noinline]] static bool fetch_slow(C& c, u32& op);
    [[gnu::noinline]] static bool interrupt_check(C& c);

    // Instructions run by links since the slice began, for a bus that counts them.
    static inline u64 links_run = 0;

    // ---- the stack and taken jumps (the register file: z80/z80_registers.h) -----------

    static void push(C& c, u32 v) {
        c.sp = static_cast<u16>(c.sp - 2);
        Bus::write_word(c.sp, static_cast<u16>(v));
    }
    static u16 pop(C& c) {
        const u16 v = Bus::read_word(c.sp);
        c.sp        = static_cast<u16>(c.sp + 2);
        return v;
    }

    // Taken jump: T-states, or the slice end when the target holds no code.
    [[gnu::always_inline]] static u32 jump(C& c, u32 target, u32 t) {
        return set_pc(c, target) ? t : z80_detail::kEndSlice;
    }

    // The ALU (z80/z80_alu.h). The 8-bit ALU is forced inline into its instruction groups,
    // where its operation is a constant.
    template <int Op>
    [[gnu::always_inline]] static void alu(C& c, u32 v);
    static u8 inc8(C& c, u32 v);
    static u8 dec8(C& c, u32 v);
    static void add16(C& c, u16& d, u32 v);
    static void adc16(C& c, u32 v);
    static void sbc16(C& c, u32 v);
    template <int Op>
    static u8 rot(C& c, u32 v);
    template <int B>
    static void bit(C& c, u32 v);
    static u32 daa(C& c);

    // ---- unprefixed (X = 0) and DD/FD (X = 1, 2) tables ------------------------------

    // The decode (z80/z80_ops_main.h): each opcode to its group below.
    template <int X, int Op>
    static u32 op_x(C& c, u32 op);
    // Loads and exchanges (z80/z80_ops_load.h).
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_ld_r_r(C& c, u32 op);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_ld_r_n(C& c, u32 op);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_ld_indirect(C& c, u32 op);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_ld_rr_nn(C& c, u32 op);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_stack(C& c);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_exchange(C& c);
    // Arithmetic and logic (z80/z80_ops_arith.h).
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_alu8(C& c, u32 op);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_inc_dec(C& c, u32 op);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_add16(C& c);
    template <int Op>
    [[gnu::always_inline]] static u32 op_accumulator(C& c);
    // Jumps, calls, returns and restarts (z80/z80_ops_flow.h).
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_jr(C& c, u32 op);
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_jp(C& c, u32 op);
    template <int Op>
    [[gnu::always_inline]] static u32 op_call(C& c, u32 op);
    template <int Op>
    [[gnu::always_inline]] static u32 op_ret(C& c);
    // The rest (z80/z80_ops_main.h): the prefixes, port I/O by an immediate port, DI and EI,
    // HALT and the opcode trap.
    template <int X, int Op>
    [[gnu::always_inline]] static u32 op_prefix(C& c, u32 op);
    template <int Op>
    [[gnu::always_inline]] static u32 op_io(C& c, u32 op);
    template <int Op>
    [[gnu::always_inline]] static u32 op_di_ei(C& c);
    static u32 halt(C& c);
    static u32 bad_opcode(C& c, u32);

    // ---- CB, DD CB, FD CB: z80/z80_ops_cb.h ------------------------------------------

    template <int X, int Op>
    static u32 op_cb(C& c, u32 op);

    // ---- ED: z80/z80_ops_ed.h -----------------------------------------------------------

    template <int Op>
    static u32 op_ed(C& c, u32 op);

    // ---- tables ----------------------------------------------------------------------

    // Slots without a handler all name the one opcode trap.
    template <int X, int Op>
    static constexpr Z80Handler entry_x() {
        if constexpr (X != 0 && !z80_detail::index_slot_live(Op))
            return &bad_opcode;
        else
            return &op_x<X, Op>;
    }
    template <int X, int Op>
    static constexpr Z80Handler entry_cb() {
        constexpr int grp = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
        if constexpr ((grp == 0 && y == 6) || (X != 0 && z != 6))
            return &bad_opcode;
        else
            return &op_cb<X, Op>;
    }
    template <int Op>
    static constexpr Z80Handler entry_ed() {
        if constexpr (!z80_detail::ed_slot_live(Op))
            return &bad_opcode;
        else
            return &op_ed<Op>;
    }
    template <int X, std::size_t... I>
    static constexpr std::array<Z80Handler, 256> make_x(std::index_sequence<I...>) {
        return {entry_x<X, static_cast<int>(I)>()...};
    }
    template <int X, std::size_t... I>
    static constexpr std::array<Z80Handler, 256> make_cb(std::index_sequence<I...>) {
        return {entry_cb<X, static_cast<int>(I)>()...};
    }
    template <std::size_t... I>
    static constexpr std::array<Z80Handler, 256> make_ed(std::index_sequence<I...>) {
        return {entry_ed<static_cast<int>(I)>()...};
    }
    static constexpr Z80DispatchTables make_tables() {
        constexpr auto seq = std::make_index_sequence<256>{};
        return {make_x<0>(seq), make_cb<0>(seq), make_ed(seq),   make_x<1>(seq),
                make_x<2>(seq), make_cb<1>(seq), make_cb<2>(seq)};
    }

    template <std::size_t... I>
    static constexpr std::array<Link, 256> make_chain(std::index_sequence<I...>) {
        return {&link<static_cast<int>(I)>...};
    }

  public:
    // The seven dispatch tables of this instance: main, CB, ED, DD, FD, DD CB, FD CB.
    static constexpr Z80DispatchTables tables = make_tables();

    // The main table's handlers as links of a chain (see link).
    static constexpr std::array<Link, 256> chain = make_chain(std::make_index_sequence<256>{});

    // True when the slot has a handler (not the opcode trap); for table checks.
    static bool is_trap(Z80Handler h) { return h == &bad_opcode; }
};

}  // namespace varn
