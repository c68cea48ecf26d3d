! Seed: branches out of a region. The slave polls communication byte 2 with a heartbeat;
! the master does too, then (once the 68000 sets the byte) runs a BSR to just below SDRAM
! with a PC-relative load in its slot, which stops the machine there. (Layout:
! heartbeat_poll_68k.s.)
        .byte   0x00                    ! one frame
        .byte   0x02                    ! 32 bytes of 68000 code
        .org    0x20
        .word   0x303C, 0x0400          ! move.w #$400,d0
        .word   0x51C8, 0xFFFE          ! dbra d0,*
        .word   0x117C, 0x0001, 0x0022  ! move.b #1,$22(a0)
        .word   0x60FE                  ! bra.s *
        .org    0x40
        .include "both_cores_start.inc"
        movt    r5
        mov     r4,r7
        add     #7,r7
wait:   mov.b   @r7,r0                  ! heartbeat
        add     #1,r0
        mov.b   r0,@r7
        mov.b   @(2,r3),r0
        tst     r0,r0
        bt      wait
        tst     r5,r5
        bt      wait                    ! the slave polls on
        mov.w   @(2,r3),r0              ! the master goes on below SDRAM
        .word   0xB000 + (((0x05FFFFFC - (0x06000040 + (. - start) + 4)) / 2) & 0xFFF)
        .word   0xD400                  ! mov.l @(0,pc),r4
