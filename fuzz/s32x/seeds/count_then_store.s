! Seed: the master counts R2 down from 3000 (a loop that is not a wait) and then stores a
! byte into communication byte 12 and a word into SDRAM; the slave waits for the byte with a
! heartbeat of its own in the communication words and a register that changes inside each
! round, then for the word, then stores byte 13 for the master, which waits for it likewise.
! (Layout: heartbeat_poll_68k.s.)
        .byte   0x00                    ! one frame
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x60FE                  ! bra.s *
        .org    0x30
        .include "both_cores_start.inc"
        bf      slave
        mov.w   count,r2                ! master
down:   dt      r2
        bf      down
        mov     #1,r0
        mov.b   r0,@(12,r3)
        mov     #0x55,r0
        mov.w   r0,@(4,r4)
        mov     r3,r7
        add     #14,r7
mwait:  mov.b   @r7,r0                  ! heartbeat in communication byte 14
        add     #1,r0
        mov.b   r0,@r7
        mov.b   @(13,r3),r0
        mov     r0,r6
        add     #5,r6
        tst     r0,r0
        bt      mwait
        bra     mwait
        nop
slave:  mov     r3,r7
        add     #11,r7
swait:  mov.b   @r7,r0                  ! heartbeat in communication byte 11
        add     #2,r0
        mov.b   r0,@r7
        mov.b   @(12,r3),r0
        mov     r0,r6
        shll    r6
        tst     r0,r0
        bt      swait
        mov     r4,r5
sword:  mov.w   @(4,r5),r0
        cmp/eq  #0x55,r0
        bf      sword
        mov     #1,r0
        bra     swait
        mov.b   r0,@(13,r3)
        .align  2
count:  .word   3000
