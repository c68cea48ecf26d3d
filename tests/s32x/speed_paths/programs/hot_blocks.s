! SH-2 programs whose code is costly to translate, each run by both cores in a 32X cartridge
! whose 68000 jumps to itself. Each shape starts with its registers as the cartridge's start
! code leaves them (r10 the VDP registers, r14 SDRAM, both through the cache-through image)
! and is copied on its own to 0x06000040, where the cartridge's SH-2 code runs.
!
! The table at the start gives, for each shape, the offset of its code and of the routine it
! places elsewhere (with its end; none: zeros).

        .text
        .org    0
        .long   (table_end - table) / 12
table:
        .long   strided, strided_routine, strided_routine_end
        .long   rewriting, 0, 0
        .long   rewriting_rounds, 0, 0
table_end:

! Hot routines at strides of a power of two: the first core to take the flag at SDRAM 0x3000
! copies the routine to 0x8000, 0xA000 (8 KB on), 0xC000 (16 KB on from the first) and
! 0x18000 (64 KB on) and the other to 0x1000 further each; the routine's copies in the
! cartridge, 1 MB apart (0x100000, 0x200000, 0x300000, and 0x80000 further for the other
! core), are placed there with the cartridge. Then each core calls its routines in turn, for
! ever: each a short loop of its own.
        .balign 4
strided:
        mov     r14,r3
        mov.w   .Lflag,r0
        add     r0,r3
        mova    .Lfirst,r0
        tas.b   @r3
        bt      1f
        mova    .Lsecond,r0
1:      mov     r0,r9
        mov     r9,r10
2:      mov.l   @r10+,r4        ! each place: the routine copied there (not to the cartridge)
        tst     r4,r4
        bt      4f
        mov     r4,r0
        shlr16  r0
        shlr8   r0
        cmp/eq  #2,r0
        bt      2b
        mova    strided_routine,r0
        mov     r0,r5
        mov     #(strided_routine_end - strided_routine) / 2,r6
3:      mov.w   @r5+,r7
        mov.w   r7,@r4
        dt      r6
        bf/s    3b
        add     #2,r4
        bra     2b
        nop
4:      mov     r9,r10          ! then each routine called in turn
5:      mov.l   @r10+,r4
        tst     r4,r4
        bt      4b
        jsr     @r4
        nop
        bra     5b
        nop
.Lflag: .word   0x3000
        .balign 4
.Lfirst:
        .long   0x06008000, 0x0600A000, 0x0600C000, 0x06018000
        .long   0x02100000, 0x02200000, 0x02300000, 0
.Lsecond:
        .long   0x06009000, 0x0600B000, 0x0600D000, 0x06019000
        .long   0x02180000, 0x02280000, 0x02380000, 0
        .balign 4
strided_routine:
        mov     #24,r1
0:      add     r1,r2
        xor     r2,r3
        dt      r1
        bf      0b
        rts
        nop
strided_routine_end:

! A loop that rewrites its own code once a frame: at each V blank's start (the VDP status's
! bit 15 set), the immediate of its ADD becomes the frame's count, then the loop runs 3,000
! rounds with it (writing its blocks again repays). Both cores rewrite the same instruction.
        .balign 4
rewriting:
        mov     #0,r6
0:      mov.w   @(10,r10),r0    ! the V blank's end
        cmp/pz  r0
        bf      0b
1:      mov.w   @(10,r10),r0    ! then its start
        cmp/pz  r0
        bt      1b
        add     #1,r6
        mov     r6,r0
        and     #0x7F,r0
        mov.w   .Ladd,r1
        or      r0,r1
        mov.l   .Lpatched_at,r4
        mov.w   r1,@r4
        mov.w   .Lrounds,r2
.Lpatched:
        add     #1,r3           ! rewritten
        dt      r2
        bf      .Lpatched
        bra     0b
        nop
.Ladd:  .word   0x7300
.Lrounds:
        .word   3000
        .balign 4
.Lpatched_at:
        .long   0x06000040 + (.Lpatched - rewriting)

! A loop that rewrites its own code in every round: its ADD adds 2 and 1 in turn, for ever
! (writing its blocks again never repays). Both cores rewrite the same instruction.
        .balign 4
rewriting_rounds:
        mov.l   .Lround_at,r1
        mov.w   .Lround_add,r2
        mov     #3,r6
0:      mov.w   r2,@r1
        xor     r6,r2
        nop
        nop
.Lround_patched:
        add     #1,r3           ! rewritten
        bra     0b
        nop
.Lround_add:
        .word   0x7302
        .balign 4
.Lround_at:
        .long   0x06000040 + (.Lround_patched - rewriting_rounds)
