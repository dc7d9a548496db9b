; A routine that answers slot 1 of segment 6000h, then switches the CPU to
; protected mode and returns in it: its descriptor table gives the selector
; 4000h of the return address the base 40000h, so the far return arrives at
; the caller's sentinel as a real-mode return would. The CPU is left in
; protected mode.
%include "memory_image.inc"

        org 0FE00h - 7
        memory_image 5000h, 0FE00h
        mov ax, 6000h
        mov ds, ax
        mov byte [1], 60h
        mov word [2], 16
        mov ax, cs
        mov ds, ax
        lgdt [table_register]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        retf
return_segment:                 ; the descriptor of selector 4000h
        dw 0FFFFh, 0000h        ; limit 0 to 15, base 0 to 15
        db 04h, 9Ah, 00h, 00h   ; base 16 to 23, code, 16-bit, base 24 to 31
table_register:
        dw 4007h
        dd 50000h + return_segment - 4000h
        end_memory_image
