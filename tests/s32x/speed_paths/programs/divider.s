! The SH-2 division unit as 32X 3D programs drive it: DVSR := z, DVDNT := x * d, and the
! quotient read back from DVDNT; then 64-bit dividends through DVDNTH:DVDNTL, an overflow each
! way and a zero divisor. After each division every register of the unit is stored, in the
! order DVDNT, DVDNTL, DVDNTH, the two mirrors (0x18, 0x1C) and DVCR, to SDRAM from 0x10000 on
! (24 bytes a division). Both cores run it from 0x06000040, with the cartridge's start code
! leaving r14 at SDRAM (cache-through), over and over, so that its blocks are recompiled.

        .text
        .org    0
start:
        mov     #-1,r1
        shll8   r1              ! r1: the division unit at 0xFFFFFF00
        mov.l   .Lresults,r2
        add     r14,r2          ! r2: where the next division's registers go

        ! 1. 100 / 7 through DVDNT: 14, remainder 2
        mov     #0,r0
        mov.l   r0,@(8,r1)      ! DVCR: no overflow yet, no overflow interrupt
        mov     #7,r0
        mov.l   r0,@r1          ! DVSR
        mov     #100,r0
        bsr     record
        mov.l   r0,@(4,r1)      ! DVDNT (in the delay slot: the division ends with the write)

        ! 2. -100 / -7 through DVDNT: 14, remainder -2
        mov     #-7,r0
        mov.l   r0,@r1
        mov     #-100,r0
        bsr     record
        mov.l   r0,@(4,r1)

        ! 3. a point projected: 1000 x 256 / 300 = 853, remainder 100
        mov.w   .Lz,r0
        mov.l   r0,@r1
        mov.l   .Lxd,r0
        bsr     record
        mov.l   r0,@(4,r1)

        ! 4. 0x1_00000000 / 16 through DVDNTH:DVDNTL: 0x10000000, remainder 0
        mov     #16,r0
        mov.l   r0,@r1
        mov     #1,r0
        mov.l   r0,@(0x10,r1)   ! DVDNTH
        mov     #0,r0
        bsr     record
        mov.l   r0,@(0x14,r1)   ! DVDNTL: divides

        ! 5. 0x7FFFFFFF_00000000 / 1 overflows: DVDNTL 0x7FFFFFFF, DVDNTH and the mirrors kept
        mov     #1,r0
        mov.l   r0,@r1
        mov.l   .Lhighest,r0
        mov.l   r0,@(0x10,r1)
        mov     #0,r0
        bsr     record
        mov.l   r0,@(0x14,r1)

        ! 6. the lowest dividend through DVDNT by -1 overflows the other way round
        mov     #0,r0
        mov.l   r0,@(8,r1)
        mov     #-1,r0
        mov.l   r0,@r1
        mov.l   .Llowest,r0
        bsr     record
        mov.l   r0,@(4,r1)

        ! 7. 99 / 0 through DVDNT: overflow, DVDNTL holds the dividend as written
        mov     #0,r0
        mov.l   r0,@(8,r1)
        mov.l   r0,@r1
        mov     #99,r0
        bsr     record
        mov.l   r0,@(4,r1)

        bra     start
        nop

! DVDNT, DVDNTL, DVDNTH, the mirrors and DVCR to @r2, which moves on by 24.
record:
        mov.l   @(4,r1),r0
        mov.l   r0,@r2
        mov.l   @(0x14,r1),r0
        mov.l   r0,@(4,r2)
        mov.l   @(0x10,r1),r0
        mov.l   r0,@(8,r2)
        mov.l   @(0x18,r1),r0
        mov.l   r0,@(12,r2)
        mov.l   @(0x1C,r1),r0
        mov.l   r0,@(16,r2)
        mov.l   @(8,r1),r0
        mov.l   r0,@(20,r2)
        rts
        add     #24,r2

        .balign 4
.Lresults:
        .long   0x10000
.Lxd:
        .long   1000 * 256
.Lhighest:
        .long   0x7FFFFFFF
.Llowest:
        .long   0x80000000
.Lz:
        .word   300
