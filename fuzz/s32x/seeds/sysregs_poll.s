! Seed: the master polls the frame-buffer access bit of the adapter register with a
! heartbeat in SDRAM until the 68000 sets it, then polls the H count and the interrupt mask;
! the slave polls the adapter word and the DREQ control register, then communication word 0
! that the master sets once it woke. (Layout: heartbeat_poll_68k.s.)
        .byte   0x00                    ! one frame
        .byte   0x02                    ! 32 bytes of 68000 code
        .org    0x20
        .word   0x303C, 0x0600          ! move.w #$600,d0
        .word   0x51C8, 0xFFFE          ! dbra d0,*
        .word   0x10BC, 0x0080          ! move.b #$80,(a0)
        .word   0x60FE                  ! bra.s *
        .org    0x40
        .include "both_cores_start.inc"
        bf      slave
        mov     r4,r7                   ! master
        add     #2,r7
mfm:    mov.b   @r7,r0                  ! heartbeat
        add     #1,r0
        mov.b   r0,@r7
        mov.b   @r8,r0                  ! until FM
        cmp/pz  r0
        bt      mfm
        mov     #1,r0
        mov.w   r0,@(0,r3)
mreg:   mov.b   @(5,r8),r0              ! the H count and the mask, for ever
        mov     r0,r1
        mov.b   @(1,r8),r0
        cmp/eq  r0,r1
        bra     mreg
        nop
slave:  mov.w   @r8,r0                  ! slave: until FM
        mov     r0,r1
        mov.w   @(6,r8),r0
        cmp/pz  r1
        bt      slave
scomm:  mov.w   @(0,r3),r0
        tst     r0,r0
        bt      scomm
        bra     slave
        nop
