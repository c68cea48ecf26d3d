! Seed: both SH-2s bump a heartbeat byte of their own in SDRAM while they poll a
! communication byte that the 68000 sets after a delay; then each bumps one in the
! communication words while it polls another that nobody sets, and the 68000 reads them.
!
! Layout of every seed: byte 0 the flags (bits 0-1 frames less one), byte 1 the 68000's
! share of the code in 16-byte units, 0x20 on the 68000's code (run from 0x600 with A0 the
! 32X system registers), then the SH-2s' code. Both SH-2s start at its first word, copied to
! 0x06000040, with R8 the system registers, R10 the VDP registers, R13 the cartridge and R14
! SDRAM (all cache-through); the first to reach the TAS.B of both_cores_start.inc is the master.
        .byte   0x00                    ! one frame
        .byte   0x02                    ! 32 bytes of 68000 code
        .org    0x20
        .word   0x303C, 0x0800          ! move.w #$800,d0
        .word   0x51C8, 0xFFFE          ! dbra d0,*
        .word   0x117C, 0x0001, 0x0022  ! move.b #1,$22(a0)
        .word   0x1228, 0x0028          ! loop: move.b $28(a0),d1
        .word   0x1428, 0x0029          !       move.b $29(a0),d2
        .word   0x60F6                  !       bra.s loop
        .org    0x40
        .include "both_cores_start.inc"
        movt    r5                      ! R5 1 on the master, 0 on the slave
        mov     r4,r6
        add     r5,r6
        add     #1,r6                   ! R6 the core's heartbeat byte in SDRAM
wait:   mov.b   @r6,r0
        add     #1,r0
        mov.b   r0,@r6
        mov.b   @(2,r3),r0
        tst     r0,r0
        bt      wait
        mov     r3,r6
        add     #8,r6
        add     r5,r6                   ! R6 communication byte 8 or 9
wait2:  mov.b   @r6,r0
        add     #1,r0
        mov.b   r0,@r6
        mov.b   @(3,r3),r0
        tst     r0,r0
        bt      wait2
        bra     wait2
        nop
