; The search routine of our companion file sets (SYS12.MCH), called far at
; 5000h:FE00h. It looks for the key in keyBuffer (6000h:0000h, 16 bytes)
; among the index slots and answers in keyBuffer bytes 1 to 3.
;
; Slot coding: the product code left-aligned in the slot's 16 bytes and padded
; with spaces; a slot matches when all 16 bytes equal the key; the first match
; wins. The search starts at slot 1 of segment 6000h (slot 0 is keyBuffer).
; After the last slot of a segment (offset FA00h), a byte 11 there ends the
; search with no match; otherwise it goes on in the next segment (7000h,
; then 8000h; never further).
;
; Answer: byte 1 the high byte of the matching slot's segment (60h, 70h,
; 80h), bytes 2 and 3 the slot's offset; byte 1 = 0 for no match.
; Every register it uses is restored.
%include "memory_image.inc"

        memory_image 5000h, 0FE00h
        push ds
        push es
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        cld
        mov ax, 6000h
        mov ds, ax              ; DS:0000 the key
        mov dx, ax              ; DX the segment being searched
        mov bx, 16              ; BX the slot's offset: slot 1
next_segment:
        mov es, dx
next_slot:
        cmp bx, 0FA00h
        jae segment_end
        xor si, si
        mov di, bx
        mov cx, 8
        repe cmpsw
        je found
        add bx, 16
        jmp next_slot
segment_end:
        cmp byte [es:0FA00h], 11
        je no_match
        add dh, 10h
        cmp dh, 90h
        jae no_match
        xor bx, bx
        jmp next_segment
found:
        mov [1], dh
        mov [2], bx
        jmp done
no_match:
        mov byte [1], 0
done:
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        pop es
        pop ds
        retf
        end_memory_image
