! The SH-2 side of a 32X cartridge whose 68000 switches the cartridge's 512 KB slots under
! the SH-2s' waiting loops (cart_banks_32x_test.cpp builds the cartridge around it). Both
! cores start at 0x000, copied to SDRAM; the code at 0x100 goes to bank 1, image offset
! 0x81000, and that at 0x200 to bank 2, 0x101000: both seen in slot 1 at 0x22081000.
! R8 holds the system registers (0x20004000).

        .org    0x000
        mov.l   slot1, r0
        jmp     @r0
        nop
        .align  2
slot1:  .long   0x22081000

! In SDRAM: waits while the long at 0x22100400 (slot 2) holds bank 2's tag, then sets
! communication byte 15.
        .org    0x020
data:   mov.l   word, r2
        mov.l   tag2, r3
1:      mov.l   @r2, r0
        cmp/eq  r0, r3
        bt      1b
        mov     #0x33, r0
        mov.b   r0, @(3, r1)
2:      bra     2b
        nop
        .align  2
word:   .long   0x22100400
tag2:   .long   0x42414E02

! Bank 1's loop: waits while communication byte 12 is clear (the 68000 never sets it).
        .org    0x100
        mov     r8, r1
        add     #0x2C, r1
1:      mov.b   @r1, r0
        tst     r0, r0
        bt      1b
2:      bra     2b
        nop

! Bank 2's code at the same places: the same loop but for its branch, which leaves it at
! once; then communication byte 14 is set and the wait on slot 2's data follows.
        .org    0x200
        mov     r8, r1
        add     #0x2C, r1
1:      mov.b   @r1, r0
        tst     r0, r0
        bf      1b
        mov     #0x22, r0
        mov.b   r0, @(2, r1)
        mov.l   to_data, r0
        jmp     @r0
        nop
        .align  2
to_data: .long  0x26000060
        .org    0x300
