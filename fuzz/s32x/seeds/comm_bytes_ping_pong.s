! Seed: the master hands the slave a count in communication byte 5, byte stores only, and
! polls byte 6 until the slave hands it back; the slave polls byte 5 for a change, bumping a
! heartbeat byte in SDRAM, and answers with a byte store. (Layout: heartbeat_poll_68k.s.)
        .byte   0x00                    ! one frame
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x60FE                  ! bra.s *
        .org    0x30
        .include "both_cores_start.inc"
        bf      slave
        mov     #0,r1                   ! master: R1 the count
next:   add     #1,r1
        mov     r1,r0
        mov.b   r0,@(5,r3)
        exts.b  r1,r2
mwait:  mov.b   @(6,r3),r0              ! until the slave hands it back
        cmp/eq  r2,r0
        bf      mwait
        bra     next
        nop
slave:  mov     #0,r1                   ! slave: R1 the last byte seen
        mov     r4,r7
        add     #1,r7
swait:  mov.b   @r7,r0                  ! heartbeat
        add     #3,r0
        mov.b   r0,@r7
        mov.b   @(5,r3),r0
        cmp/eq  r1,r0
        bt      swait
        mov     r0,r1
        bra     swait
        mov.b   r0,@(6,r3)
