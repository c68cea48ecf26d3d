#pragma once
// SH-2 instruction handlers: the data moves (loads, stores, register moves, PC-relative
// operands). Stands on sh2_ops_flow.h.

#include "sh2/sh2_ops_flow.h"

namespace varn {
namespace sh2 {

// ---------------------------------------------------------------------------------------
// Data moves
// ---------------------------------------------------------------------------------------

enum Size : u32 { kB = 1, kW = 2, kL = 4 };

template <class I, Size S>
SH2_INLINE u32 load(u32 a) {
    if constexpr (S == kB) return sign_extend8(I::read8(a));
    if constexpr (S == kW) return sign_extend16(I::read16(a));
    if constexpr (S == kL) return I::read32(a);
}
template <class I, Size S>
SH2_INLINE void store(u32 a, u32 v) {
    if constexpr (S == kB) I::write8(a, v & 0xFF);
    if constexpr (S == kW) I::write16(a, v & 0xFFFF);
    if constexpr (S == kL) I::write32(a, v);
}

template <class I>
u32 op_mov_rr(u32 ir) {
    rn<I>(ir) = rm<I>(ir);
    return 1;
}
template <class I>
u32 op_mov_imm(u32 ir) {
    rn<I>(ir) = sign_extend8(ir);
    return 1;
}
// A PC-relative operand at SH-2 address `a`. It nearly always lies in the code's own region,
// whose image holds the bytes the bus gives there: a speed path reads it straight from the
// image when it lies wholly inside it (`kFromImage`). The offset is taken modulo 2^32 (a
// branch out of the bottom of the region puts it far above the image), so the bound is
// checked as a distance, never as a sum that could wrap. Everything else goes through the bus.
template <class I, Size S, bool kFromImage>
SH2_INLINE u32 load_pc_relative(u32 a) {
    if constexpr (kFromImage) {
        const auto& c = I::cpu();
        const u32 off = a - c.fetch_start;
        if (off < c.fetch_size && c.fetch_size - off >= S) [[likely]] {
            if constexpr (S == kW) return sign_extend16(load_be16(c.fetch_image + off));
            if constexpr (S == kL) return load_be32(c.fetch_image + off);
        }
    }
    return load<I, S>(a);
}

// MOV.W/L @(disp,PC),Rn and MOVA: from where execution continues.
// A flow of its own gives the base (the instruction's address + 4, or the branch target + 2
// in a delay slot) as `pc_base`, and the operand is read through the bus. Otherwise the
// pattern list's handler reads it from the code's image where it can; the one through the
// bus alone (`kFromImage` false) takes its place in the table at power-on with the speed
// paths off (pick_pc_operands), so that no instruction asks for the switch.
template <class I, bool kFromImage = true>
u32 op_mov_w_pc(u32 ir) {
    if constexpr (kOwnFlow<I>) {
        rn<I>(ir) = load<I, kW>(Flow<I>::template pc_base<I>() + (ir & 0xFF) * 2);
        return 1;
    } else {
        rn<I>(ir) = load_pc_relative<I, kW, kFromImage>(next_address<I>() + 2 + (ir & 0xFF) * 2);
        return cost<I>(mem_cycles<I>(), 1);
    }
}
template <class I, bool kFromImage = true>
u32 op_mov_l_pc(u32 ir) {
    if constexpr (kOwnFlow<I>) {
        rn<I>(ir) = load<I, kL>((Flow<I>::template pc_base<I>() & ~3u) + (ir & 0xFF) * 4);
        return 1;
    } else {
        rn<I>(ir) =
            load_pc_relative<I, kL, kFromImage>(((next_address<I>() + 2) & ~3u) + (ir & 0xFF) * 4);
        return cost<I>(mem_cycles<I>(), 1);
    }
}
template <class I>
u32 op_mova(u32 ir) {
    if constexpr (kOwnFlow<I>) {
        I::cpu().r[0] = (Flow<I>::template pc_base<I>() & ~3u) + (ir & 0xFF) * 4;
    } else {
        I::cpu().r[0] = ((next_address<I>() + 2) & ~3u) + (ir & 0xFF) * 4;
    }
    return 1;
}

// @Rn forms.
template <class I, Size S>
u32 op_store_ind(u32 ir) {
    store<I, S>(rn<I>(ir), rm<I>(ir));
    return cost<I>(mem_cycles<I>(), 1);
}
template <class I, Size S>
u32 op_load_ind(u32 ir) {
    rn<I>(ir) = load<I, S>(rm<I>(ir));
    return cost<I>(mem_cycles<I>(), 1);
}
template <class I, Size S>
u32 op_store_predec(u32 ir) {
    const u32 a = rn<I>(ir) - S;
    store<I, S>(a, rm<I>(ir));
    rn<I>(ir) = a;
    return cost<I>(mem_cycles<I>(), 1);
}
// @Rm+: the register keeps the loaded value when it is also the destination.
template <class I, Size S>
u32 op_load_postinc(u32 ir) {
    u32& m      = rm<I>(ir);
    const u32 v = load<I, S>(m);
    m += S;
    rn<I>(ir) = v;
    return cost<I>(mem_cycles<I>(), 1);
}
// @(R0,Rn) forms.
template <class I, Size S>
u32 op_store_r0(u32 ir) {
    store<I, S>(I::cpu().r[0] + rn<I>(ir), rm<I>(ir));
    return cost<I>(mem_cycles<I>(), 1);
}
template <class I, Size S>
u32 op_load_r0(u32 ir) {
    rn<I>(ir) = load<I, S>(I::cpu().r[0] + rm<I>(ir));
    return cost<I>(mem_cycles<I>(), 1);
}
// MOV.L with a 4-bit displacement.
template <class I>
u32 op_store_l_disp(u32 ir) {
    store<I, kL>(rn<I>(ir) + (ir & 15) * 4, rm<I>(ir));
    return cost<I>(mem_cycles<I>(), 1);
}
template <class I>
u32 op_load_l_disp(u32 ir) {
    rn<I>(ir) = load<I, kL>(rm<I>(ir) + (ir & 15) * 4);
    return cost<I>(mem_cycles<I>(), 1);
}
// MOV.B/W R0 with a 4-bit displacement; the register field sits in bits 4-7.
template <class I, Size S>
u32 op_store_r0_disp(u32 ir) {
    store<I, S>(rm<I>(ir) + (ir & 15) * S, I::cpu().r[0]);
    return cost<I>(mem_cycles<I>(), 1);
}
template <class I, Size S>
u32 op_load_r0_disp(u32 ir) {
    I::cpu().r[0] = load<I, S>(rm<I>(ir) + (ir & 15) * S);
    return cost<I>(mem_cycles<I>(), 1);
}
// @(disp,GBR).
template <class I, Size S>
u32 op_store_gbr(u32 ir) {
    store<I, S>(I::cpu().gbr + (ir & 0xFF) * S, I::cpu().r[0]);
    return cost<I>(mem_cycles<I>(), 1);
}
template <class I, Size S>
u32 op_load_gbr(u32 ir) {
    I::cpu().r[0] = load<I, S>(I::cpu().gbr + (ir & 0xFF) * S);
    return cost<I>(mem_cycles<I>(), 1);
}

template <class I>
u32 op_movt(u32 ir) {
    rn<I>(ir) = get_t<I>();
    return 1;
}
template <class I>
u32 op_swap_b(u32 ir) {
    const u32 v = rm<I>(ir);
    rn<I>(ir)   = (v & 0xFFFF0000u) | ((v & 0xFF) << 8) | ((v >> 8) & 0xFF);
    return 1;
}
template <class I>
u32 op_swap_w(u32 ir) {
    const u32 v = rm<I>(ir);
    rn<I>(ir)   = (v << 16) | (v >> 16);
    return 1;
}
template <class I>
u32 op_xtrct(u32 ir) {
    rn<I>(ir) = (rm<I>(ir) << 16) | (rn<I>(ir) >> 16);
    return 1;
}

enum class Ext { kUB, kUW, kSB, kSW };
template <class I, Ext E>
u32 op_ext(u32 ir) {
    const u32 v = rm<I>(ir);
    if constexpr (E == Ext::kUB) rn<I>(ir) = v & 0xFF;
    if constexpr (E == Ext::kUW) rn<I>(ir) = v & 0xFFFF;
    if constexpr (E == Ext::kSB) rn<I>(ir) = sign_extend8(v);
    if constexpr (E == Ext::kSW) rn<I>(ir) = sign_extend16(v);
    return 1;
}

}  // namespace sh2
}  // namespace varn
