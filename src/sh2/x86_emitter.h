#pragma once
// A small x86-64 instruction writer for the SH-2 recompiler: the few forms its blocks use,
// 32-bit operations on registers and on memory at [base + disp32] or
// [base + index * scale + disp32]. It writes into a bounded window of the code cache and
// notes when the window is too small, so a block that does not fit is dropped, never cut.
// Every address it deals in (where it stands, jump sites and targets, RIP-relative data) is
// one where the code runs; the bytes go to the same place of the cache's writable view
// (base/code_cache.h), which may be another mapping of them.

#include <cstring>

#include "base/types.h"

namespace varn::x86 {

enum Reg : u8 {
    kRax = 0,
    kRcx,
    kRdx,
    kRbx,
    kRsp,
    kRbp,
    kRsi,
    kRdi,
    kR8,
    kR9,
    kR10,
    kR11,
    kR12,
    kR13,
    kR14,
    kR15,
};

// A memory operand: [base + disp] or [base + index * (1 << scale) + disp]; or, with `rip`
// set, that place itself, reached from the instruction (only in forms without an immediate
// after the operand, and within 2 GB of it).
struct Mem {
    Reg base;
    s32 disp      = 0;
    int index     = -1;  // none
    u8 scale      = 0;
    const u8* rip = nullptr;
};
inline Mem at_rip(const void* p) { return Mem{kRax, 0, -1, 0, static_cast<const u8*>(p)}; }

// Condition codes, as in Jcc and SETcc.
enum Cond : u8 {
    kCcO  = 0,
    kCcNo = 1,
    kCcB  = 2,
    kCcAe = 3,
    kCcE  = 4,
    kCcNe = 5,
    kCcBe = 6,
    kCcA  = 7,
    kCcS  = 8,
    kCcNs = 9,
    kCcL  = 0xC,
    kCcGe = 0xD,
    kCcLe = 0xE,
    kCcG  = 0xF,
};

// Group-1 arithmetic by its ModRM extension (the 0x81 form) and its register opcode.
enum Alu : u8 { kAdd = 0, kOr = 1, kAdc = 2, kSbb = 3, kAnd = 4, kSub = 5, kXor = 6, kCmp = 7 };
// Shift and rotate extensions (the 0xC1 / 0xD1 forms).
enum Shift : u8 { kRol = 0, kRor = 1, kRcl = 2, kRcr = 3, kShl = 4, kShr = 5, kSar = 7 };

class Emitter {
  public:
    // Code that runs at [begin, end), its bytes written from `write` on (by default in place).
    Emitter(u8* begin, u8* end) : Emitter(begin, end, begin) {}
    Emitter(u8* begin, u8* end, u8* write) : p_(begin), end_(end), begin_(begin), write_(write) {}

    u8* here() const { return p_; }
    bool overflowed() const { return overflow_; }

    // --- moves ---------------------------------------------------------------------------
    void mov(Reg dst, Mem m) { op(0x8B, dst, m); }
    void mov(Mem m, Reg src) { op(0x89, src, m); }
    void mov(Reg dst, Reg src) { op_rr(0x89, src, dst, false); }
    void mov64(Reg dst, Reg src) { op_rr(0x89, src, dst, true); }
    void mov64(Reg dst, Mem m) { op(0x8B, dst, m, true); }
    void cmp64(Reg a, Reg b) { op_rr(0x39, b, a, true); }
    void cmp64(Reg a, Mem m) { op(0x3B, a, m, true); }
    void mov(Mem m, u32 imm) {
        op(0xC7, 0, m);
        u32le(imm);
    }
    void mov(Reg dst, u32 imm) {
        if (dst >= 8) byte(0x41);
        byte(static_cast<u8>(0xB8 + (dst & 7)));
        u32le(imm);
    }
    void mov64(Reg dst, u64 imm) {
        byte(static_cast<u8>(0x48 | (dst >= 8 ? 1 : 0)));
        byte(static_cast<u8>(0xB8 + (dst & 7)));
        u64le(imm);
    }
    void mov64(Reg dst, const void* p) { mov64(dst, reinterpret_cast<u64>(p)); }
    void movzx8(Reg dst, Mem m) { op2(0x0F, 0xB6, dst, m); }
    void movzx16(Reg dst, Mem m) { op2(0x0F, 0xB7, dst, m); }
    void movsx8(Reg dst, Mem m) { op2(0x0F, 0xBE, dst, m); }
    void movsx16(Reg dst, Mem m) { op2(0x0F, 0xBF, dst, m); }
    void movzx8(Reg dst, Reg src) { op2_rr(0x0F, 0xB6, dst, src); }  // src: al, cl, dl, bl
    void movsx8(Reg dst, Reg src) { op2_rr(0x0F, 0xBE, dst, src); }  // src: al, cl, dl, bl
    void movzx16(Reg dst, Reg src) { op2_rr(0x0F, 0xB7, dst, src); }
    void movsx16(Reg dst, Reg src) { op2_rr(0x0F, 0xBF, dst, src); }
    void movsxd64(Reg dst, Mem m) { op(0x63, dst, m, true); }
    void lea(Reg dst, Mem m) { op(0x8D, dst, m); }

    // --- arithmetic ------------------------------------------------------------------------
    void alu(Alu a, Reg dst, Reg src) { op_rr(static_cast<u8>(a * 8 + 1), src, dst, false); }
    void alu(Alu a, Reg dst, Mem m) { op(static_cast<u8>(a * 8 + 3), dst, m); }
    void alu(Alu a, Mem m, Reg src) { op(static_cast<u8>(a * 8 + 1), src, m); }
    // The immediate in one byte (sign-extended) where it fits.
    void alu(Alu a, Reg dst, u32 imm) {
        if (fits8(imm)) {
            op_rr(0x83, a, dst, false);
            byte(static_cast<u8>(imm));
        } else {
            op_rr(0x81, a, dst, false);
            u32le(imm);
        }
    }
    void alu(Alu a, Mem m, u32 imm) {
        if (fits8(imm)) {
            op(0x83, a, m);
            byte(static_cast<u8>(imm));
        } else {
            op(0x81, a, m);
            u32le(imm);
        }
    }
    void test(Reg a, Reg b) { op_rr(0x85, b, a, false); }
    void test(Mem m, Reg r) { op(0x85, r, m); }
    void test(Mem m, u32 imm) {
        op(0xF7, 0, m);
        u32le(imm);
    }
    void not_(Reg r) { op_rr(0xF7, 2, r, false); }
    void imul(Reg dst, Reg src) { op2_rr(0x0F, 0xAF, dst, src); }
    void imul64(Reg dst, Reg src) { op2_rr(0x0F, 0xAF, dst, src, true); }
    void shift(Shift s, Reg r, u8 count) {
        if (count == 1) {
            op_rr(0xD1, s, r, false);
        } else {
            op_rr(0xC1, s, r, false);
            byte(count);
        }
    }
    void shift64(Shift s, Reg r, u8 count) {
        op_rr(0xC1, s, r, true);
        byte(count);
    }
    void shift(Shift s, Mem m, u8 count) {
        op(0xC1, s, m);
        byte(count);
    }
    // ROL r16, 8: swaps the two low bytes.
    void swap16(Reg r) {
        byte(0x66);
        op_rr(0xC1, kRol, r, false);
        byte(8);
    }
    void bswap(Reg r) {
        if (r >= 8) byte(0x41);
        byte(0x0F);
        byte(static_cast<u8>(0xC8 + (r & 7)));
    }
    // BT m32, bit: the bit into CF.
    void bt(Mem m, u8 bit) {
        op2(0x0F, 0xBA, static_cast<Reg>(4), m);
        byte(bit);
    }
    void setcc(Cond c, Reg r8) {  // al, cl, dl, bl
        byte(0x0F);
        byte(static_cast<u8>(0x90 + c));
        byte(static_cast<u8>(0xC0 | (r8 & 7)));
    }

    // --- flow --------------------------------------------------------------------------------
    void call(Reg r) { op_rr(0xFF, 2, r, false); }
    void jmp(Reg r) { op_rr(0xFF, 4, r, false); }
    void inc(Mem m) { op(0xFF, 0, m); }
    void cmp8(Mem m, u8 imm) {
        op(0x80, kCmp, m);
        byte(imm);
    }
    void test64(Reg a, Reg b) { op_rr(0x85, b, a, true); }
    void call(Mem m) { op(0xFF, 2, m); }
    // A jump to be bound later: returns the place of its 32-bit displacement.
    u8* jcc(Cond c) {
        byte(0x0F);
        byte(static_cast<u8>(0x80 + c));
        return rel32();
    }
    u8* jmp() {
        byte(0xE9);
        return rel32();
    }
    // A call to be bound like a jump.
    u8* call_rel() {
        byte(0xE8);
        return rel32();
    }
    // Binds a jump written by jcc or jmp to the current place.
    void bind(u8* site) { bind(site, p_); }
    void bind(u8* site, const u8* target) {
        if (site == nullptr) return;
        const s32 d = static_cast<s32>(target - (site + 4));
        std::memcpy(written(site), &d, 4);
    }
    void push(Reg r) {
        if (r >= 8) byte(0x41);
        byte(static_cast<u8>(0x50 + (r & 7)));
    }
    void pop(Reg r) {
        if (r >= 8) byte(0x41);
        byte(static_cast<u8>(0x58 + (r & 7)));
    }
    void add_rsp(s8 v) {
        byte(0x48);
        byte(0x83);
        byte(0xC4);
        byte(static_cast<u8>(v));
    }
    void ret() { byte(0xC3); }
    // Eight bytes of data among the code (read through `at_rip`).
    void u64_data(u64 v) { u64le(v); }

  private:
    static bool fits8(u32 v) {
        const s32 x = static_cast<s32>(v);
        return x >= -128 && x <= 127;
    }
    void byte(u8 b) {
        if (p_ < end_) {
            *written(p_) = b;
            ++p_;
        } else {
            overflow_ = true;
        }
    }
    void u32le(u32 v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<u8>(v >> (8 * i)));
    }
    void u64le(u64 v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<u8>(v >> (8 * i)));
    }
    u8* rel32() {
        u8* at = p_;
        u32le(0);
        return p_ <= end_ && !overflow_ ? at : nullptr;
    }
    void rex(bool w, u32 reg, u32 index, u32 base, bool always = false) {
        const u8 r = static_cast<u8>(0x40 | (w ? 8 : 0) | ((reg & 8) ? 4 : 0) |
                                     ((index & 8) ? 2 : 0) | ((base & 8) ? 1 : 0));
        if (r != 0x40 || always) byte(r);
    }
    // ModRM (and SIB) for [base + disp] or [base + index * scale + disp], the displacement
    // in one byte where it fits.
    void modrm(u32 reg, const Mem& m) {
        if (m.rip != nullptr) {
            byte(static_cast<u8>(((reg & 7) << 3) | 5));
            u32le(static_cast<u32>(static_cast<s32>(m.rip - (p_ + 4))));
            return;
        }
        const bool short_disp = m.disp >= -128 && m.disp <= 127;
        const u8 mod          = short_disp ? 0x40 : 0x80;
        if (m.index < 0) {
            byte(static_cast<u8>(mod | ((reg & 7) << 3) | (m.base & 7)));
            if ((m.base & 7) == 4) byte(0x24);
        } else {
            byte(static_cast<u8>(mod | ((reg & 7) << 3) | 4));
            byte(static_cast<u8>((m.scale << 6) | ((m.index & 7) << 3) | (m.base & 7)));
        }
        if (short_disp) {
            byte(static_cast<u8>(m.disp));
        } else {
            u32le(static_cast<u32>(m.disp));
        }
    }
    void op(u8 opcode, u32 reg, const Mem& m, bool w = false) {
        rex(w, reg, m.index < 0 ? 0 : static_cast<u32>(m.index), m.base);
        byte(opcode);
        modrm(reg, m);
    }
    void op2(u8 a, u8 b, u32 reg, const Mem& m) {
        rex(false, reg, m.index < 0 ? 0 : static_cast<u32>(m.index), m.base);
        byte(a);
        byte(b);
        modrm(reg, m);
    }
    // Register form: `reg` in the ModRM reg field, `rm` in the r/m field.
    void op_rr(u8 opcode, u32 reg, u32 rm, bool w) {
        rex(w, reg, 0, rm);
        byte(opcode);
        byte(static_cast<u8>(0xC0 | ((reg & 7) << 3) | (rm & 7)));
    }
    void op2_rr(u8 a, u8 b, u32 reg, u32 rm, bool w = false) {
        rex(w, reg, 0, rm);
        byte(a);
        byte(b);
        byte(static_cast<u8>(0xC0 | ((reg & 7) << 3) | (rm & 7)));
    }

    // Where the byte that runs at `p` (a place this writer wrote) is written.
    u8* written(u8* p) const { return write_ + (p - begin_); }

    u8* p_;
    u8* end_;
    u8* begin_;
    u8* write_;
    bool overflow_ = false;
};

}  // namespace varn::x86
