! A DMA transfer into the cartridge (read only to the SH-2), waited for by its end flag and
! its end interrupt: the master SH-2 copies 256 words from SDRAM to 0x22000000 on channel 0
! with IE set, then waits for TE and writes communication word 0 (0x00E1); the end
! interrupt's handler writes communication word 1 (0x001E). Starts at offset 0 after the
! cartridge's start code (R8 the system registers); the slave enters at offset 4 and idles.

        .text
        .org    0
        bra     main
        nop
idle:   bra     idle
        nop

        .balign 4
main:   mov.l   stack,r15
        mov     r8,r2
        add     #0x20,r2                ! the communication words
        mova    handler_ptr,r0
        mov.l   vector_offset,r1
        sub     r1,r0
        ldc     r0,vbr                  ! vector 72 reads handler_ptr
        mov.l   ipra,r1
        mov.w   ipra_value,r0
        mov.w   r0,@r1                  ! the DMA controller's level: 15
        mov.l   dmac,r1
        mov     #72,r0
        mov.l   r0,@(0x20,r1)           ! VCRDMA0
        mov.l   source,r0
        mov.l   r0,@(0,r1)              ! SAR0
        mov.l   destination,r0
        mov.l   r0,@(4,r1)              ! DAR0
        mov.w   count,r0
        mov.l   r0,@(8,r1)              ! TCR0
        mov.w   control,r0
        mov.l   r0,@(12,r1)             ! CHCR0: both incrementing, words, IE, DE
        mov     #1,r0
        mov.l   r0,@(0x30,r1)           ! DMAOR: DME
        mov     #0,r0
        ldc     r0,sr                   ! interrupts taken
wait:   mov.l   @(12,r1),r0
        tst     #2,r0
        bt      wait
        mov.w   te_seen,r0
        mov.w   r0,@(0,r2)
done:   bra     done
        nop

handler:
        mov.l   r0,@-r15
        mov.w   irq_seen,r0
        mov.w   r0,@(2,r2)
        mov.l   @r15+,r0
        rte
        nop

ipra_value:  .word  0x0F00
count:       .word  256
control:     .word  0x5405
te_seen:     .word  0x00E1
irq_seen:    .word  0x001E

        .balign 4
stack:         .long  0x0603F000
vector_offset: .long  72 * 4
ipra:          .long  0xFFFFFEE2
dmac:          .long  0xFFFFFF80
source:        .long  0x26000000
destination:   .long  0x22000000
handler_ptr:   .long  handler + 0x06000040
