! Seed: the slave hands the master a count in communication word 4, word stores, and polls
! word 6 until the master answers; the master polls word 4 for a change while it bumps a
! heartbeat in communication byte 15, and answers with a byte store into the low half of
! word 6, the high half stored as a byte by the 68000. (Layout: heartbeat_poll_68k.s.)
        .byte   0x00                    ! one frame
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x117C, 0x0000, 0x0026  ! loop: move.b #0,$26(a0)
        .word   0x60F8                  !       bra.s loop
        .org    0x30
        .include "both_cores_start.inc"
        bt      master
        mov     #0,r1                   ! slave: R1 the count
next:   add     #1,r1
        mov     r1,r0
        mov.w   r0,@(4,r3)
        extu.b  r1,r2
swait:  mov.w   @(6,r3),r0              ! until the master answers
        extu.b  r0,r0
        cmp/eq  r2,r0
        bf      swait
        bra     next
        nop
master: mov     #0,r1                   ! master: R1 the last word seen
        mov     r3,r7
        add     #15,r7
mwait:  mov.b   @r7,r0                  ! heartbeat
        add     #1,r0
        mov.b   r0,@r7
        mov.w   @(4,r3),r0
        cmp/eq  r1,r0
        bt      mwait
        mov     r0,r1
        bra     mwait
        mov.b   r0,@(7,r3)
