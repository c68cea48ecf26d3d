#pragma once
// The Z80 core's chained dispatch: the links that run one instruction each and jump on to
// the next, the chains of a slice, the fetch across a code window's end, and the interrupt
// acceptance at slice entry. Defined out of the class in z80_run_loop.h.

#include "z80/z80_run_loop.h"

namespace varn {

// A link runs one instruction of the main table and then takes the run loop's step
// itself: R, the counter, the next fetch, and a jump through the link table to the next
// instruction's link. Between two instructions there is then no call and return through
// a loop, each instruction ends in an indirect jump of its own (which the host predicts
// by what came before), and only HALT's link looks for a second charge of the previous
// T-states. While a chain runs the counter is in the record and the T-states of the
// instruction before travel as an argument (HALT's second charge needs them).
//
// A chain goes back to its caller where the counter crosses zero. It stops short of the
// slice's end, with kExitPause in slice_exit, where the next fetch needs the slow path
// and after HALT. Only the slice's first EI (which books its time for the next slice)
// and HALT (charging the instruction before again) may count no T-states, every other
// link 4 or more. A chain starts with the counter at most kChainSpan below zero and so
// runs at most kChainSpan / 4 + 2 links: where the compiler makes no tail call (an
// unoptimised build) every link is a stack frame, and the span bounds the stack. On its
// way back the chain stores the last instruction's T-states.
template <class Bus>
template <int Op>
inline void Z80Core<Bus>::link(RecordArg r, u32 op, u32 t) {
    using namespace z80_detail;
    C& c          = record_of(r);
    const u32 own = op_x<0, Op>(c, op);
    if constexpr (Op == 0x76) {
        if (own != kChargeAgain) t = own;
    } else {
        t = own;
    }
    if constexpr (Bus::kCountInstructions) ++links_run;
    count_r(c);
    // The counter is negative while the slice runs, so crossing zero leaves it at or
    // above zero (kEndSlice too crosses from any negative count).
    c.cycle_counter += t;
    if (static_cast<s32>(c.cycle_counter) >= 0) [[unlikely]] {
        c.last_tstates = t;
        return;
    }
    u32 next;
    if (Op == 0x76 || !fetch_fast(c, next)) [[unlikely]] {
        c.last_tstates = t;
        c.slice_exit   = kExitPause;
        return;
    }
    return chain[next & 0xFF](r, next, t);
}

// Chains from `op`, the instruction at PC, with the slice's counter at `cnt` and `t` the
// T-states of the instruction before, until the slice is over or there is no code to
// fetch. A counter further below zero than kChainSpan is run in parts: each chain gets
// it raised by a bias that leaves it kChainSpan below zero, and it is lowered again
// when the chain comes back.
template <class Bus>
void Z80Core<Bus>::run_chains(C& c, u32 op, u32 cnt, u32 t) {
    for (;;) {
        const u32 bias =
            static_cast<s32>(cnt) < -kChainSpan ? static_cast<u32>(-kChainSpan) - cnt : 0;
        c.cycle_counter = cnt + bias;
        chain[op & 0xFF](record_arg(c), op, t);
        if (c.slice_exit == z80_detail::kExitPause) c.slice_exit = 0;
        cnt             = c.cycle_counter - bias;
        c.cycle_counter = cnt;
        if (static_cast<s32>(cnt) >= 0) return;  // the slice is over
        t = c.last_tstates;
        if (!fetch(c, op)) return;
    }
}

// After the slice's first chain: the rest of the slice where the chain stopped short of
// its end, then what ends the slice early.
template <class Bus>
void Z80Core<Bus>::chain_exit(C& c) {
    if (c.slice_exit == z80_detail::kExitPause) {
        c.slice_exit = 0;
        u32 op;
        if (fetch(c, op)) run_chains(c, op, c.cycle_counter, c.last_tstates);
    }
    if (c.slice_exit) finish_exit(c);
}

template <class Bus>
void Z80Core<Bus>::finish_exit(C& c) {
    // The loop counted R for a dispatch that never happened.
    if (c.slice_exit == z80_detail::kExitHalt) {
        --c.r;
        c.cycle_counter = 0;
        c.last_tstates  = 4;
    } else if (c.slice_exit == z80_detail::kExitTrap) {
        // kEndSlice carried the counter far past zero to leave the slice; a core stopped
        // on an error drops the rest of its slice, so that once the machine runs again
        // its next slice starts from no overshoot instead of skipping slices until the
        // carried value is paid off.
        c.cycle_counter = 0;
        c.last_tstates  = 0;
    }
    c.slice_exit = 0;
}

// Fetch across the end of the code window: the bytes come one by one through the
// instance's code pages (and so through its mirroring); bytes of a page without code
// read as 0xFF. A PC that has itself left the window moves the window, or stops the
// core when there is no code there.
template <class Bus>
bool Z80Core<Bus>::fetch_slow(C& c, u32& op) {
    if (static_cast<u32>(c.pc) - c.fetch_lo >= c.fetch_size) {
        if (!refresh_fetch(c)) return false;
        const u32 off = static_cast<u32>(c.pc) - c.fetch_lo;
        if (off + 4 <= c.fetch_size) {
            op = load_le32(c.fetch_mem + off);
            return true;
        }
    }
    op = 0;
    for (u32 k = 0; k < 4; ++k) {
        const u16 a = static_cast<u16>(c.pc + k);
        u32 b       = 0xFF;
        Z80FetchWindow w;
        if (a - c.fetch_lo < c.fetch_size) {
            b = c.fetch_mem[a - c.fetch_lo];
        } else if (Bus::fetch_window(a, w)) {
            b = w.mem[a - w.lo];
        }
        op |= b << (8 * k);
    }
    return true;
}

// At slice entry: NMI first, else a maskable IRQ when IFF1 is on (always to 0x38,
// whatever the mode). At most one acceptance; none charges T-states.
template <class Bus>
bool Z80Core<Bus>::interrupt_check(C& c) {
    c.irq_check = 0;
    if (c.irq_lines & kZ80LineNmi) {
        count_r(c);
        c.woken = 1;
        c.irq_lines &= static_cast<u8>(~kZ80LineNmi);
        c.iff1 = 0;
        push(c, c.pc);
        return set_pc(c, 0x66);
    }
    if ((c.irq_lines & kZ80LineIrq) && c.iff1) {
        count_r(c);
        c.woken = 1;
        c.irq_lines &= static_cast<u8>(~kZ80LineIrq);
        c.iff1 = c.iff2 = 0;
        push(c, c.pc);
        return set_pc(c, 0x38);
    }
    return true;
}

}  // namespace varn
