#!/usr/bin/python3
"""yEnc through Debian's python3-yenc, for tests and benchmarks.

  yenc_peer.py encode IN OUT NAME [PARTS] [crlf]
      writes OUT (or OUT.1, OUT.2, ... for PARTS > 1) with the keyword lines
      of yEnc 1.3 around the module's data: "=ybegin", "=ypart" for a part of
      several, "=yend" with the part's and the file's CRC-32.
  yenc_peer.py decode IN OUT
      decodes the data of every part in IN (one or more parts, in any order)
      into OUT at the offsets their "=ypart" lines give; checks each part's
      CRC-32 and exits 1 on a mismatch.
"""
import sys
import zlib

import yenc


def encode(source, target, name, parts=1, crlf=False):
    with open(source, "rb") as f:
        data = f.read()
    eol = b"\r\n" if crlf else b"\n"
    size = len(data)
    per = max(1, -(-size // parts)) if size else 1
    for k in range(1, parts + 1):
        piece = data[(k - 1) * per:k * per]
        encoder = yenc.Encoder()
        encoder.feed(piece)
        encoder.terminate()
        body = encoder.getEncoded()
        if not crlf:
            body = body.replace(b"\r\n", b"\n")
        crc = "%08x" % (zlib.crc32(piece) & 0xFFFFFFFF)
        full = "%08x" % (zlib.crc32(data) & 0xFFFFFFFF)
        out = target if parts == 1 else "%s.%d" % (target, k)
        with open(out, "wb") as f:
            if parts == 1:
                f.write(b"=ybegin line=128 size=%d name=%s" % (size, name.encode()) + eol)
                f.write(body)
                f.write(b"=yend size=%d crc32=%s" % (size, full.encode()) + eol)
            else:
                begin = (k - 1) * per + 1
                f.write(b"=ybegin part=%d total=%d line=128 size=%d name=%s"
                        % (k, parts, size, name.encode()) + eol)
                f.write(b"=ypart begin=%d end=%d" % (begin, begin + len(piece) - 1) + eol)
                f.write(body)
                f.write(b"=yend size=%d part=%d pcrc32=%s crc32=%s"
                        % (len(piece), k, crc.encode(), full.encode()) + eol)


def words(line):
    found = {}
    head, _, name = line.partition(b" name=")
    for word in head.split()[1:]:
        key, _, value = word.partition(b"=")
        found[key.decode()] = value.decode()
    if name:
        found["name"] = name.rstrip(b"\r\n").decode()
    return found


def decode(source, target):
    with open(source, "rb") as f:
        text = f.read()
    pieces = []
    at = 0
    while True:
        start = text.find(b"=ybegin ", at)
        if start < 0:
            break
        line_end = text.find(b"\n", start) + 1
        begin = 1
        if text.startswith(b"=ypart ", line_end):
            part_end = text.find(b"\n", line_end) + 1
            begin = int(words(text[line_end:part_end])["begin"])
            line_end = part_end
        stop = text.find(b"\n=yend", line_end - 1)
        stop = len(text) if stop < 0 else stop + 1
        decoder = yenc.Decoder()
        decoder.feed(text[line_end:stop])
        data = decoder.getDecoded()
        trailer_end = text.find(b"\n", stop)
        end = words(text[stop:trailer_end if trailer_end >= 0 else len(text)])
        want = end.get("pcrc32", end.get("crc32"))
        if want is not None and int(want, 16) != zlib.crc32(data) & 0xFFFFFFFF:
            sys.stderr.write("CRC-32 mismatch in the part at %d\n" % begin)
            sys.exit(1)
        pieces.append((begin, data))
        at = stop
    with open(target, "wb") as f:
        for begin, data in sorted(pieces):
            f.seek(begin - 1)
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "encode":
        parts = int(sys.argv[5]) if len(sys.argv) > 5 else 1
        encode(sys.argv[2], sys.argv[3], sys.argv[4], parts, "crlf" in sys.argv[6:])
    elif len(sys.argv) == 4 and sys.argv[1] == "decode":
        decode(sys.argv[2], sys.argv[3])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)
