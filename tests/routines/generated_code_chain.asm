; A routine that generates code into segments 1000h, 2000h and 3000h and runs
; it: in each, 10,000 instructions of which every one writes into the next
; (mov byte [cs:next + 5], 90h), then a far jump into the following segment;
; the last jumps back to the first, for ever.
%include "memory_image.inc"

        org 0FE00h - 7
        memory_image 5000h, 0FE00h
        cld
        mov dx, 1000h           ; the segment being written
next_segment:
        mov es, dx
        xor di, di
        mov cx, 10000
one:    mov ax, 0C62Eh          ; cs: mov byte [...], imm8
        stosw
        mov al, 06h             ; ModRM: a 16-bit address follows
        stosb
        lea ax, [di + 8]        ; the immediate byte of the next instruction
        stosw
        mov al, 90h
        stosb
        loop one
        mov al, 0EAh            ; jmp far to the next segment's start
        stosb
        xor ax, ax
        stosw
        mov ax, dx
        add ax, 1000h
        cmp ax, 4000h
        jb far_target
        mov ax, 1000h
far_target:
        stosw
        add dx, 1000h
        cmp dx, 4000h
        jb next_segment
        jmp 1000h:0000h
        end_memory_image
