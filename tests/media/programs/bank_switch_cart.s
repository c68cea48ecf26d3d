| A cartridge of 5 MB and 128 KB (banks 0-9 whole, bank 10 its first 128 KB) that switches the
| 512 KB slots of the cartridge area through the bank registers at 0xA130F3-0xA130FF and reads
| data and runs code from them: banks above and below the 4 MB a load puts in place, code that
| switches its own slot and runs on into the new bank's bytes, and wait and poll loops run from
| a slot whose bank changes under them. Every bank b holds at 0x400 the tag "BAN" b, and the
| same routines at 0x1000-0x13FF, which tell their bank apart by what they leave in work RAM.
|
| Results from 0xFF0000 on (longs, written through a6): see the test. Then, frame after frame,
| slot 1 alternates between banks 9 and 4 running the waiting routines; each round adds one
| to the long at 0xFF0100 and leaves its records from 0xFF0200.

        .set    FLAG, 0xFFFF8000        | set by the V interrupt
        .set    VBLANKS, 0xFFFF8004     | counted by it

| Bank b's contents at image offset b * 0x80000 (bank 0 holds the vectors and the program).
        .macro  bank b
        .org    \b * 0x80000 + 0x400
        .ascii  "BAN"
        .byte   \b
| 0x1000: leaves "C0DE" b.
        .org    \b * 0x80000 + 0x1000
        move.l  #0xC0DE0000 + \b, (%a6)+
        rts
| 0x1100: switches slot 1 to bank 4, then runs on at 0x1108 in whatever bank slot 1 holds.
        .org    \b * 0x80000 + 0x1100
        move.b  #4, 0xA130F3
        move.l  #0x5E1F0000 + \b, (%a6)+
        rts
| 0x1200: waits for d6 V interrupts on the flag in work RAM (a TST loop), leaving "5A17" b
| after each.
        .org    \b * 0x80000 + 0x1200
1:      tst.b   FLAG
        beq.s   1b
        clr.b   FLAG
        move.l  #0x5A170000 + \b, (%a6)+
        subq.w  #1, %d6
        bne.s   1b
        rts
| 0x1300: polls the V blank bit of the video chip's status; even banks wait for it to be set,
| odd ones for it to clear: the same code but for the branch's condition.
        .org    \b * 0x80000 + 0x1300
1:      move.w  0xC00004, %d0
        btst    #3, %d0
        .if     \b % 2
        bne.s   1b
        .else
        beq.s   1b
        .endif
        move.l  #0x9011000 + \b, (%a6)+
        rts
| Bank 3 holds "HI" 3 at 0x20400, which bank 10 (128 KB long) does not reach.
        .if     \b == 3
        .org    \b * 0x80000 + 0x20400
        .ascii  "HI"
        .byte   0, 3
        .endif
        .endm

        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x78
        .long   vblank                  | level 6: the V interrupt
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x800
start:  move.w  #0x2700, %sr
        lea     0xFF0000, %a6
| Slot 1 to bank 9, past the 4 MB the load put in place: its tag, its routine.
        move.b  #9, 0xA130F3
        move.l  0x080400, (%a6)+        | 0xFF0000: "BAN" 9
        jsr     0x081000                | 0xFF0004: C0DE0009
| Slot 1 to bank 2, below them.
        move.b  #2, 0xA130F3
        move.l  0x080400, (%a6)+        | 0xFF0008: "BAN" 2
        jsr     0x081000                | 0xFF000C: C0DE0002
| Word and long writes only store the registers.
        move.w  #0x0009, 0xA130F2       | register 1 := 9
        move.l  0x080400, (%a6)+        | 0xFF0010: "BAN" 2
        move.l  #0x00090009, 0xA130F4   | registers 2 and 3 := 9
        move.l  0x100400, (%a6)+        | 0xFF0014: "BAN" 2
        move.l  0x180400, (%a6)+        | 0xFF0018: "BAN" 3
        moveq   #0, %d0
        move.b  0xA130F3, %d0
        lsl.l   #8, %d0
        move.b  0xA130F5, %d0
        lsl.l   #8, %d0
        move.b  0xA130F7, %d0
        move.l  %d0, (%a6)+             | 0xFF001C: 00090909
| A byte of 3 to 0xA130F5: image bytes 0x180000-0x1FFFFF at 0x100000.
        move.b  #3, 0xA130F5
        move.l  0x100400, (%a6)+        | 0xFF0020: "BAN" 3
| Bank 15 lies past the image's end: slot 2 keeps what it holds.
        move.b  #15, 0xA130F5
        move.l  0x100400, (%a6)+        | 0xFF0024: "BAN" 3
| Bank 10 covers the first 128 KB of slot 3; the rest keeps bank 3's bytes.
        move.b  #10, 0xA130F7
        move.l  0x180400, (%a6)+        | 0xFF0028: "BAN" 10
        move.l  0x1A0400, (%a6)+        | 0xFF002C: "HI" 0 3
| Code in slot 1 (bank 9) switches its own slot to bank 4 and runs on in bank 4's bytes.
        move.b  #9, 0xA130F3
        jsr     0x081100                | 0xFF0030: 5E1F0004
        move.l  0x080400, (%a6)+        | 0xFF0034: "BAN" 4
        move.l  #0x600DD0E5, (%a6)+     | 0xFF0038: the end of the checks
| The V interrupt on, then the rounds.
        move.w  #0x8164, 0xC00004       | register 1: display and V interrupt on, mode 5
        move.w  #0x2500, %sr
round:  lea     0xFF0200, %a6
        move.b  #9, 0xA130F3
        moveq   #2, %d6
        jsr     0x081200                | two V interrupts waited for in bank 9
        jsr     0x081300                | the V blank's end polled in bank 9
        move.b  #4, 0xA130F3
        moveq   #1, %d6
        jsr     0x081200                | one in bank 4
        jsr     0x081300                | the V blank polled in bank 4
        move.b  #9, 0xA130F3
        jsr     0x081100                | bank 9 switches itself to bank 4
        move.b  #10, 0xA130F3
        jsr     0x081300                | the V blank polled in bank 10, over bank 4's bytes
        addq.l  #1, 0xFF0100
        bra.s   round

vblank: move.b  #1, FLAG
        addq.l  #1, VBLANKS
        rte

        bank    1
        bank    2
        bank    3
        bank    4
        bank    5
        bank    6
        bank    7
        bank    8
        bank    9
        bank    10
| Bank 10 ends 128 KB in: the image is 0x520000 bytes long.
        .org    0x51FFFC
        .long   0x0E0DA7A0
