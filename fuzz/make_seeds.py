#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small input in the target's own input layout (see the comment
at the top of fuzz/<target>_fuzz.cpp). Run it again after changing a layout;
it rewrites only the seeds it names and leaves other files (inputs the fuzzer
found, kept as regressions) alone.
"""
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(bytes(data))


def image(data, mark=0xFD, length=None):
    n = len(data) if length is None else length
    return bytes([mark]) + struct.pack("<HHH", 0x6000, 0, n) + bytes(data)


def short(b):   # a length byte, then the bytes
    return bytes([len(b)]) + b


def wide(b):    # a 16-bit length, then the bytes
    return struct.pack("<H", len(b)) + b


def three(n):
    return struct.pack("<I", n)[:3]


def memory_image():
    t = "memory_image"
    write(t, "fits", b"\x00" + three(0x60000) + image(range(16)))
    write(t, "ends_at_last_byte", b"\x02" + three(16) + image([9] * 16))
    write(t, "one_past_the_end", b"\x02" + three(15) + image([9] * 16))
    write(t, "bad_mark", b"\x00" + three(0x70000) + image(b"abc", mark=0xFC))
    write(t, "header_cut", b"\x00" + three(0x70000) + b"\xfd\x00\x60\x00")
    write(t, "data_cut", b"\x00" + three(0x70000) + image(b"abcd", length=300))
    write(t, "longer_than_header_says", b"\x00" + three(0x5FE00) + image(b"abcdef", length=3))
    write(t, "missing", b"\x04" + three(0))
    write(t, "refused", b"\x08" + three(0) + image(b"x"))
    slots = bytes(range(64)) * 4
    files = [image(slots), image(slots), image(slots), image(b"\xcb"), image(b"\xcb")]
    write(t, "index_three_files", b"\x01" + three(655359) + b"\x1f" + b"".join(wide(f) for f in files))
    write(t, "index_two_files", b"\x01" + three(549999) + b"\x1b" + b"".join(wide(f) for f in files))
    write(t, "index_second_missing", b"\x01" + three(655359) + b"\x1d" + b"".join(wide(f) for f in files))


def record(description, price, status=b"0L"):
    return description.ljust(25) + price.rjust(8) + b" " * 36 + status


def product_record():
    t = "product_record"
    two = record(b"BRASS HINGE", b"195") + record(b"PEN", b"89", b"  ")
    write(t, "first_and_second", struct.pack("<II", 1, 2) + two)
    write(t, "zero_and_last", struct.pack("<II", 0, 0xFFFFFFFF) + two)
    write(t, "partial_second", struct.pack("<II", 2, 3) + two[:100])
    write(t, "empty_file", struct.pack("<II", 1, 60000))


def product_lookup():
    t = "product_lookup"
    write(t, "record_1", b"\x60\x10\x00A")
    write(t, "record_4000", b"\x70\x00\x00123")
    write(t, "record_11999", b"\x80\xf0\xf94006381333931")
    write(t, "no_match", b"\x00\x10\x00WIDGET-7")
    write(t, "slot_0", b"\x60\x00\x00A100")
    write(t, "half_to_even", b"\x60\x18\x00B-2000")
    write(t, "sixteen_characters", b"\x70\x20\x00ABCDEFGHIJKLMNOP")
    write(t, "longer_than_the_key", b"\x60\x20\x00ABCDEFGHIJKLMNOPQRST")


def preview_paper():
    t = "preview_paper"
    esc = b"\x1b"
    strip = esc + b"*\x01\x08\x00" + bytes([0xFF, 0, 0xFF, 0xFF, 0, 0x81, 0x7E, 0xFF]) + b"\r\n"
    write(t, "text_line", b"1.95\r\n123\r\n")
    write(t, "label", esc + b"3\x18" + b"1.95\r\n" + strip * 5 + b"123\r\n" + esc + b"2\n")
    write(t, "code_page_437", bytes(range(128, 160)) + b"\r\n\xb3\xc4\xda\r\n")
    write(t, "bit_image_cut", esc + b"*\x01\x10\x00\xff\xff")
    write(t, "unknown_command", b"AB" + esc + b"@")
    write(t, "control_byte", b"AB\x0c")
    write(t, "overprint", b"WWW\rIII" + esc + b"3\x00\n" + strip)
    write(t, "too_much_ink", (b"\xdb" * 80 + b"\r") * 130)  # past the ink a page may hold
    # A label as the program prints it: "*1*" in Code 39 at size 1 (bars of
    # 1 and 3 columns, spaces of 2 and 4, the gap after each character too),
    # five strips, the text line above and the code under them; then a label
    # without bar codes.
    columns = b""
    for pattern in ("0100101000", "1001000010", "0100101000"):
        for i, element in enumerate(pattern):
            width = (3 if element == "1" else 1) + (i % 2)
            columns += (b"\xff" if i % 2 == 0 else b"\x00") * width
    bars = esc + b"*\x01" + bytes([len(columns), 0]) + columns + b"\r\n"
    write(t, "program_label", esc + b"3\x1cTEXT\r\n" + esc + b"3\x16" + bars * 5 + esc + b"3\x04 \r\n" + esc +
          b"3\x4a1\r\n" + esc + b"2" + esc + b"2TEXT\r\n \r\n \r\n1\r\n \r\n \r\n")


def preview_options():
    t = "preview_options"
    args = lambda *a: b"\x00".join(a)
    write(t, "png", args(b"in.prn", b"out.png"))
    write(t, "check", args(b"--check", b"LPT1.PRN"))
    write(t, "short_page", args(b"--page-length=1", b"--top-margin", b"0.49", b"a", b"b.pdf"))
    write(t, "help", args(b"-h"))
    write(t, "not_a_number", args(b"--dpi", b"nan", b"a", b"b.png"))
    write(t, "operands_after_dashes", args(b"--", b"-x", b"y.PNG"))
    write(t, "extremes", args(b"--dot-diameter=0.001", b"--page-length", b"1000", b"--paper-width=100",
                              b"--left-margin=10", b"--top-margin=10", b"--dpi=2400", b"a", b"b.pdf"))
    write(t, "media", args(b"--media", b"oe_2x1-label_2x1in", b"--resolution=300", b"--symbology", b"code128", b"a",
                           b"b.png"))


def feed(bytes_, step=0):
    return b"\x00" + bytes([step]) + short(bytes_)


def advance(step):
    return b"\x01" + bytes([step])


SETTLE = b"\x02"
CLEAR = b"\x03"


def key_decoder():
    t = "key_decoder"
    write(t, "typed_code", feed(b"123\r") + SETTLE)
    write(t, "cursor_and_function_keys", feed(b"\x1b[A\x1bOP\x1b[1;5C\x1b[3~\x1b[15;2~\x1b[[A") + SETTLE)
    write(t, "lone_escape", feed(b"\x1b") + advance(120))
    write(t, "alt_d_split", feed(b"\x1b") + feed(b"d", 4) + feed(b"\x1b", 4) + feed(b"d", 200))
    write(t, "utf8_split", feed(b"\xc3") + feed(b"\xa9\xe2\x82", 1) + feed(b"\xac\xe2\x94\x82") + SETTLE)
    write(t, "interrupt", feed(b"ab\x03cd"))
    write(t, "overlong_sequence", feed(b"\x1b[" + b"1;" * 20 + b"A" + b"x") + SETTLE)
    write(t, "clear_while_pending", feed(b"\x1b[1") + CLEAR + feed(b"~z") + SETTLE)
    write(t, "meta_bytes", feed(b"\xe4\x80\xff\xc2") + advance(200) + feed(b"\x7f\x08\n"))


def settings():
    t = "settings"
    values = lambda *v: b"".join(short(x) for x in v)
    write(t, "nothing_set", b"\x00")
    write(t, "all_valid", b"\x0f" + values(b"/dev/usb/lp0", b"2.5", b"mono", b"0x7FFFF"))
    write(t, "empty_values", b"\x0f" + values(b"", b"", b"", b""))
    write(t, "bad_timeout", b"\x02" + values(b"", b"abc"))
    write(t, "bad_display", b"\x04" + values(b"", b"", b"Colour"))
    write(t, "american_display", b"\x04" + values(b"", b"", b"color"))
    write(t, "bad_memory_top", b"\x08" + values(b"", b"", b"", b"0x"))
    write(t, "limits", b"\x0a" + values(b"", b"86400.0", b"", b"1048575"))
    write(t, "past_limits", b"\x0a" + values(b"", b"86400.5", b"", b"1048576"))
    write(t, "control_bytes", b"\x0c" + values(b"", b"", b"mo\x00no\x1b\xff\"\\", b"00000000000655359"))
    write(t, "network_printer", b"\x01" + values(b"socket://[fe80::1]:9100"))
    write(t, "cups_queue", b"\x01" + values(b"cups:labels"))
    write(t, "bad_destinations", b"\x01" + values(b"socket://host:65536"))


def product_list():
    t = "product_list"
    write(t, "sample", b"code,description,price\n123,BRASS HINGE 3 INCH,195\n"
                       b"B-2000,\"SANDPAPER, FINE\",75\nC7,CAF\xc3\x89 FILTERS 100,5\n")
    write(t, "crlf_and_bom", b"\xef\xbb\xbfA1,ONE,1\r\nA2,,\r\n\r\n")
    write(t, "quote_left_open", b"A1,\"ONE,1\n")
    write(t, "duplicate_code", b"A1,ONE,1\nA1,TWO,2\n")
    write(t, "lower_case_and_long", b"abc,X,1\nABCDEFGHIJKLMNOPQ,X,1\nA,X,123456789\n")
    write(t, "not_utf8", b"A,\xc3\x28,1\nB,\xe2\x82\xac,1\nC,\x01,1\n")
    write(t, "stray_quotes", b"ABC,de\"s,c\"x,100\nA,\"X\"Y,1\nB, \"X\",1\n")
    write(t, "header_only", b"code,description,price\n")
    write(t, "control_bytes_in_code", b"A\x1b]0;x\x07\x1b[2J,X,1\n")
    write(t, "many_problems", b"A,X,1\n" * 30 + b"B,\xff,1.5\n" * 3 + b"C," + b"x" * 1100 + b",1")


def label_list():
    t = "label_list"   # the options byte (0: bar codes, size 1, count 1), then the list
    write(t, "sample", b"\x00code,text,count,size\n123,\"SOAP, 1.95\",3,2\nab-7,,,\n\"X 1\",\xc2\xbd PRICE,1,5\n")
    write(t, "without_bar_codes", b"\x01a#b{,Soap\n7\n")
    write(t, "defaults", b"\xf6" + b"A\nB,\nC,,\nD,,,\n")
    write(t, "crlf_bom_and_short_header", b"\x00\xef\xbb\xbfCode,Text\r\nA1,ONE\r\n\r\n")
    write(t, "illegal_characters", b"\x00A#1,X\ny{\nCAF\xc3\x89\n")
    write(t, "bad_numbers", b"\x00A,X,0\nA,X,1000\nA,X,1.5\nA,X,1,6\nA,X, 2\n")
    write(t, "lengths", b"\x00" + b"A" * 51 + b"\nB," + b"x" * 51 + b"\n  ,X\n" + b"C," + b"y" * 1100 + b"\n")
    write(t, "quoting", b"\x00\"A,X\nA\"B,X\n\"A\"B,X\nA,X,1,1,extra\n\"\"\"Q\"\"\",\"\"\n")
    write(t, "not_utf8_and_controls", b"\x00A,\xff\nA\tB,X\nC,\x1b[2J\nD,\xe2\x82\xac 5\n")
    write(t, "many_problems", b"\x00" + b"A#,X,0\n" * 30)
    write(t, "product_list", b"\x00123,BRASS HINGE,195\nWIDGET-7,WIDGET,1995\nA,$1.95\n")



def delivery_list():
    t = "delivery_list"   # the options byte as for label_list, then the list
    write(t, "sample", b"\x00code,count,size\nWIDGET-7,12,3\n\"c7\",,\n123\n")
    write(t, "without_bar_codes", b"\x01A#1,2\n{}~!,1,5\n")
    write(t, "defaults_and_short_header", b"\xf6\xef\xbb\xbfCode,Count\r\nA\r\nB,\r\n\r\nC,,\n")
    write(t, "prompt_rules", b"\x00ABCDEFGHIJKLMNOPQ\nA B,1\nCAF\xc3\x89\n,1\n\tX\n")
    write(t, "bad_numbers", b"\x00A,0\nA,1000\nA,1.5\nA,1,6\nA, 2\nA,1,1,X\n")
    write(t, "product_lists", b"\x00code,description,price\nA,B,1\n")
    write(t, "product_price", b"\x00A,1\nB,BOLT,1995\nC,1\n")
    write(t, "product_line", b"\x00A,1\nB,BOLT,19\nC,1\n")
    write(t, "many_problems", b"\x00" + b"A#,0\n" * 30 + b"B," + b"x" * 1100 + b"\n")


def host_status(paper_out=b"0", paused=b"0", length=b"0406", formats=b"000", head_up=b"0", remaining=b"00000000"):
    return (b"\x02030," + paper_out + b"," + paused + b"," + length + b"," + formats + b",0,0,0,000,0,0,0\x03\r\n"
            b"\x02001,0," + head_up + b",0,0,2,6,0," + remaining + b",1,000\x03\r\n\x021234,0\x03\r\n")


def zpl_host_status():
    t = "zpl_host_status"   # the share of the answer in the first read, then the answer
    write(t, "ready", b"\x80" + host_status())
    write(t, "every_state", b"\xff" + host_status(b"1", b"1", b"1218", b"017", b"1", b"00000250"))
    write(t, "cut_and_tail", b"\x40" + b"0,0\x03\r\n" + host_status().replace(b"\r\n", b"") + b"\x02030")
    write(t, "bad_fields", b"\x80" + host_status(b"2", b" 1", b"", b"-01"))


def zpl_host_identification():
    t = "zpl_host_identification"   # the share of the answer in the first read, then the answer
    write(t, "ready", b"\x80\x02ZD420,V84.20.18Z,8,8192KB\x03\r\n")
    write(t, "cutter_300dpi", b"\x40\x02ZT410-300dpi,V75.19.15Z,12,65536KB,C\x03\r\n")
    write(t, "cut_and_tail", b"\x20" + b"0,0\x03\r\n\x02ZD4\x02S4M,V53.15.5Z,6,2048KB\x03\x02ZD")
    write(t, "bad_head", b"\xff\x02ZD420,V84.20.18Z,10,8192KB\x03")


def zpl_configuration():
    t = "zpl_configuration"   # the share of the answer in the first read, then the answer
    lines = (b"\x02  +10.0               DARKNESS\r\n  832                 PRINT WIDTH\r\n"
             b"  1218                LABEL LENGTH\r\n  39.0IN   988MM      MAXIMUM LENGTH\r\n\x03\r\n")
    write(t, "4x6_203dpi", b"\x80" + lines)
    write(t, "lf_other_case", b"\x10\x02  600 Print Width\n  0300 label length\n\x03")
    write(t, "twice_and_inches", b"\xc0\x02832 PRINT WIDTH\r\n600 PRINT WIDTH\r\n4.09IN LABEL LENGTH\x03")


def epl2_configuration():
    t = "epl2_configuration"   # the share of the answer in the first read, then the answer
    write(t, "2x1_crlf", b"\x80UKQ1935HLU     V4.29\r\nS4 D08 R112,000 ZB UN\r\nI8,A,001 rY JF WY\r\n"
                         b"q406 Q203,24\r\nOption:D,Ff\r\noEv,w,x,y,z\r\n16 18 24\r\n")
    write(t, "lf_black_line", b"\x20UKQ1935HLU V4.70\nq816\tQ812,B24+0\nOption:D\n")
    write(t, "no_line_end_and_long", b"\xf0q123456789 Q203,24\r\nq406 Q2")


def device_id():
    t = "device_id"   # the answer: two length bytes, then the pairs
    for name, text in (("zpl", b"MFG:Zebra Technologies;CMD:ZPL;MDL:ZD420;CLS:PRINTER;"),
                       ("long_keys", b"MANUFACTURER:Zebra;COMMAND SET: EPL2 , ZPL ;MODEL:GK420d;DESCRIPTION:x;"),
                       ("office", b"MFG:Hewlett-Packard;CMD:PJL,PCL,POSTSCRIPT;MDL:HP LaserJet 4250;CLS:PRINTER;"),
                       ("odd_pairs", b"garbage;MFG;:no key;cmd:,,epl,;mdl:\x00after")):
        write(t, name, struct.pack(">H", len(text) + 2) + text)
    text = b"MFG:EPSON;CMD:ESCPL2,BDC;MDL:LQ-690;"
    write(t, "little_endian", struct.pack("<H", len(text) + 2) + text + b"\x00" * 4)
    write(t, "short_read", b"\x03\x00" + text)


def label_layout():
    t = "label_layout"

    def label(choice, size, dpi, width, height, code, text=b"", margins=b"\x00\x00\x00\x00"):
        return short(choice) + bytes([size]) + struct.pack("<HHH", dpi - 100, width - 1, height - 1) + margins + \
            short(code) + short(text)

    write(t, "ean13_2x1", label(b"auto", 1, 203, 406, 203, b"4006381333931", b"BRASS HINGE"))
    write(t, "wrong_check_digit", label(b"ean13", 1, 203, 406, 203, b"4006381333932"))
    write(t, "upca_300", label(b"upca", 3, 300, 600, 300, b"036000291452", b"WIDGET \xe2\x82\xac1.95"))
    write(t, "ean8_margins", label(b"ean8", 2, 203, 812, 203, b"96385074", b"", b"\x50\x10\x18\x00"))
    write(t, "code39_refused", label(b"code39", 1, 203, 406, 203, b"A@B"))
    write(t, "code128_long", label(b"auto", 5, 203, 406, 203, b"WIDGET-12345678901234567890"))
    write(t, "qr_portrait", label(b"qr", 4, 203, 254, 711, b"https://example.com/p/4711", b"QR"))
    write(t, "portrait_turned", label(b"auto", 1, 203, 254, 711, b"AB-1234567890-XYZ"))
    write(t, "text_cut", label(b"auto", 1, 203, 406, 203, b"123", b"CAF\xc3\x89\x1b " * 12))
    write(t, "tiny_stock", label(b"auto", 1, 600, 10, 10, b"1"))
    write(t, "bad_setting", label(b"EAN13", 0, 699, 2048, 2048, b"", b"\xff\xfe"))


def ipp_attribute(tag, name, values):
    """One IPP attribute (name, then each value; later values nameless); a
    collection's value is a list of (member, tag, values)."""
    out = b""
    for i, value in enumerate(values):
        key = name.encode() if i == 0 else b""
        if tag == 0x34:
            out += struct.pack(">bh", tag, len(key)) + key + struct.pack(">h", 0)
            for member, member_tag, member_values in value:
                out += struct.pack(">bhh", 0x4A, 0, len(member)) + member.encode()
                out += ipp_attribute(member_tag, "", member_values)
            out += struct.pack(">bhh", 0x37, 0, 0)
            continue
        if tag in (0x21, 0x23):
            data = struct.pack(">i", value)
        elif tag == 0x22:
            data = bytes([value])
        elif tag == 0x32:
            data = struct.pack(">iib", *value)
        else:
            data = value.encode()
        out += struct.pack(">bh", tag, len(key)) + key + struct.pack(">h", len(data)) + data
    return out


def ipp_answer(flags, printer):
    head = struct.pack(">bbhi", 2, 0, 0, 1) + b"\x01" + ipp_attribute(0x47, "attributes-charset", ["utf-8"])
    head += ipp_attribute(0x48, "attributes-natural-language", ["en"])
    return bytes([flags]) + head + b"\x04" + b"".join(ipp_attribute(*a) for a in printer) + b"\x03"


def printer_attributes():
    t = "printer_attributes"
    label = [(0x49, "document-format-supported", ["application/octet-stream", "image/pwg-raster"]),
             (0x32, "pwg-raster-document-resolution-supported", [(203, 203, 3)]),
             (0x44, "pwg-raster-document-type-supported", ["black_1", "sgray_8"]),
             (0x32, "printer-resolution-default", [(203, 203, 3)]),
             (0x44, "media-ready", ["oe_4x1-label_4x1in"]),
             (0x44, "media-supported", ["oe_2x1-label_2x1in", "oe_4x1-label_4x1in", "na_letter_8.5x11in"]),
             (0x21, "media-left-margin-supported", [0, 100]),
             (0x23, "printer-state", [3]), (0x44, "printer-state-reasons", ["none"])]
    write(t, "label_printer", ipp_answer(0, label))
    size = [("x-dimension", 0x21, [10160]), ("y-dimension", 0x21, [2540])]
    col = [("media-size", 0x34, [size]), ("media-size-name", 0x44, ["oe_4x1-label_4x1in"]),
           ("media-top-margin", 0x21, [100])]
    nameless = [("media-size", 0x34, [[("x-dimension", 0x21, [5080]), ("y-dimension", 0x21, [2540])]])]
    write(t, "media_collections", ipp_answer(0, [
        (0x34, "media-col-ready", [col, nameless]), (0x34, "media-col-default", [col]),
        (0x34, "media-col-database", [col]), (0x44, "media-supported", ["custom_2x1in_2x1in"]),
        (0x32, "printer-resolution-default", [(120, 120, 4)])]))
    write(t, "cups_queue_stopped", ipp_answer(1, [
        (0x41, "printer-make-and-model", ["Local Raw Printer"]), (0x23, "printer-state", [5]),
        (0x44, "printer-state-reasons", ["paused", "media-empty-error"]),
        (0x41, "printer-state-message", ["printer on fire"])]))
    write(t, "claims_no_printer_makes", ipp_answer(0, label[:3] + [
        (0x32, "printer-resolution-default", [(100000, 100000, 3)]),
        (0x44, "media-ready", ["oe_vast_100000x0in"])]))
    write(t, "cut_short", ipp_answer(0, label)[:-40])


if __name__ == "__main__":
    for make in (memory_image, product_record, product_lookup, preview_paper, preview_options, key_decoder,
                 settings, product_list, label_list, delivery_list, zpl_host_status, zpl_host_identification,
                 zpl_configuration, epl2_configuration, device_id, label_layout, printer_attributes):
        make()
