#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets (fuzz/corpus/TARGET/).

Each seed is a real piece of traffic, a real picture or a real file, laid
out in the order the target reads its input with FuzzedDataProvider: texts
and blobs from the front, small numbers (which operation, which mode, how
long a wait) from the back.

The inputs long runs found, once their faults are mended, are kept in
fuzz/finds/TARGET/ and copied into the corpus as they are.

Usage: fuzz/make_seeds.py [BUILD_DIR]  (BUILD_DIR holds zephtron and
rttymodem for the settings file and the sound seeds; default build)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build")

# The driver's operations, in bit order (fuzz/program_driver.h).
RECEIVE, RING, KEY, KEYWORD, TERMINAL, WAIT = 1, 2, 4, 8, 16, 32


class Seed:
    """An input built as the target will read it."""

    def __init__(self):
        self.front = bytearray()
        self.back = []  # bytes in the order they are consumed from the end

    def number(self, value, lo, hi):
        """ConsumeIntegralInRange(lo, hi) == value."""
        span, offset, consumed = hi - lo, 0, []
        v = value - lo
        while offset < 64 and (span >> offset) > 0:
            offset += 8
            consumed.append(None)
        n = len(consumed)
        # The first byte consumed becomes the most significant one.
        for i in range(n):
            self.back.append((v >> (8 * (n - 1 - i))) & 0xFF)
        return self

    def byte(self, value):
        return self.number(value, 0, 255)

    def word(self, value):
        return self.number(value, 0, 65535)

    def text(self, data, limit):
        """ConsumeRandomLengthString(limit) == data."""
        data = data.encode("latin-1") if isinstance(data, str) else bytes(data)
        assert len(data) <= limit
        for b in data:
            self.front += b"\\\\" if b == 0x5C else bytes([b])
        if len(data) < limit:
            self.front += b"\\x"  # a backslash and another byte end it
        return self

    def blob(self, data):
        """The rest of the input from the front."""
        self.front += data
        return self

    def op(self, ops, which):
        allowed = [bit for bit in (RECEIVE, RING, KEY, KEYWORD, TERMINAL, WAIT) if ops & bit]
        return self.number(allowed.index(which), 0, len(allowed) - 1)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def write(target, name, seed):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(seed if isinstance(seed, bytes) else seed.bytes())


LTRS, FIGS = 0x1F, 0x1B
LETTERS = "\0E\nA SIU\rDRJNFCKTZLWHYPQOBG\0MXV\0"
FIGURES = "\0" "3\n- \a87\r$4',!:(5\")2#6019?&\0./;\0"


def baudot(text):
    """The codes a distant station sends for a text."""
    out, figures = [LTRS], False
    for c in text.upper():
        if c in LETTERS[1:] and c != "\0" and (not figures or c in " \r\n"):
            out.append(LETTERS.index(c))
            if c == " ":
                figures = False
        elif c in LETTERS and c != "\0":
            out += [LTRS, LETTERS.index(c)]
            figures = False
        elif c in FIGURES and c != "\0":
            if not figures:
                out.append(FIGS)
                figures = True
            out.append(FIGURES.index(c))
    return bytes(out)


TRAFFIC = "RYRYRYRY CQ CQ CQ DE N0ABC N0ABC K\r\nN0CALL DE N0ABC GA OM UR RST 599 599 QTH DENVER\r\n73 SK\r\n"
PICTURE = (
    "~\r\n"
    "        ____\r\n"
    "       /    \\__\r\n"
    "  ____/  ZT    \\____\r\n"
    " /  ~~~~~~~~~~~~~~  \\\r\n"
    "/____________________\\\r\n"
    "   O              O\r\n"
    "RRRRRRRRRRRRRRRRRRRRRRRR\r\x1b\r\n"
)


def chunks(data, n):
    return [data[i:i + n] for i in range(0, len(data), n)]


def receive_seeds():
    ops = RECEIVE | RING | WAIT
    modes = {"terminal": 0, "type": 1, "break": 2, "help": 3, "viewer": 6, "blockview": 10,
             "print": 12, "loadmenu": 13, "config1": 20, "config5": 22}
    for name, mode in modes.items():
        for line, code_name in ((0, "baudot"), (1, "ascii")):
            s = Seed().number(mode, 0, 22).byte(line).text(TRAFFIC if line else "", 512)
            body = baudot(TRAFFIC) if line == 0 else TRAFFIC.encode()
            for part in chunks(body, 40):
                s.op(ops, RECEIVE).text(part, 64)
            s.op(ops, WAIT).number(200, 0, 1200)
            s.op(ops, RING).text(b"\x07\x00\xff\x1b[2J ~~~~ \r\r\r\n\n", 64)
            write("receive", f"{name}-{code_name}", s)


def key_press(s, word):
    return s.op(0x3F, KEYWORD).word(word)


def keys_seeds():
    ops = 0x3F
    s = Seed()
    for c in "CQ CQ DE N0CALL\r":
        word = 0x1C0D if c == "\r" else (0x3900 | ord(c) if c == " " else ord(c))
        key_press(s, word)
    key_press(s, 0x1414)  # Ctrl-T: type mode
    s.op(ops, WAIT).number(1200, 0, 1200)
    s.op(ops, RECEIVE).text(baudot("DE N0ABC K\r\n"), 64)
    for w in (0x3B00, 0x5100, 0x011B, 0x3F00, 0x1352, 0x5100, 0x011B, 0x011B):
        key_press(s, w)  # F1 PgDn Esc, F5 R PgDn Esc Esc
    key_press(s, 0x180F)  # Ctrl-O
    key_press(s, 0x1615)  # Ctrl-U
    write("keys", "type-help-view-exit", s)

    s = Seed()
    s.op(ops, TERMINAL).text(b"\x1bOP\x1b[1;5P\x1b[15;2~\x1b[21~", 32)
    s.op(ops, TERMINAL).text(b"\x1b[13;5u\x1b[27;5;13~\x1b[5;5~\x1bA\x1b[A\x1b[[A", 32)
    s.op(ops, TERMINAL).text(b"\x1b", 32)
    s.op(ops, TERMINAL).text(b"\x1b[?1u\x1b[?62;c\x0f\x15", 32)
    # Mouse reports (the tuning display's clicks): SGR, the old form, cut short.
    s.op(ops, TERMINAL).text(b"\x1b[<0;30;30M\x1b[<0;30;30m", 32)
    s.op(ops, TERMINAL).text(b"\x1b[M !!a\x1b[<64;5;2", 32)
    write("keys", "terminal-forms", s)

    s = Seed()
    key_press(s, 0x5E00)  # Ctrl-F1: configuration screens
    for _ in range(5):
        key_press(s, 0x5100)
    key_press(s, 0x011B)
    key_press(s, 0x4200)  # F8: block mode
    key_press(s, 0x1352)
    key_press(s, 0x011B)
    key_press(s, 0x4300)  # F9: print mode
    key_press(s, 0x1352)
    key_press(s, 0x011B)
    key_press(s, 0x3D00)  # F3: load menu
    key_press(s, 0x1352)
    s.op(ops, KEY).number(0, 0, 26).byte(2).byte(ord("q"))  # Alt-Q
    write("keys", "menus", s)


def settings_file():
    """RTYCONFG.DAT and MSG-PORT.DAT as the program writes them at its first start."""
    folder = tempfile.mkdtemp(prefix="zt-seed-")
    sock = f"zt-seed-{os.getpid()}"
    cmd = f"{BUILD}/zephtron --config /dev/null --dir {folder} --com2 air:seed{os.getpid()}"
    subprocess.run(["tmux", "-L", sock, "new-session", "-d", "-x", "80", "-y", "25", cmd], check=True)
    for _ in range(100):
        if os.path.exists(os.path.join(folder, "MSG-PORT.DAT")):
            break
        time.sleep(0.1)
    time.sleep(0.5)
    subprocess.run(["tmux", "-L", sock, "kill-server"])
    settings = open(os.path.join(folder, "RTYCONFG.DAT"), "rb").read()
    ports = open(os.path.join(folder, "MSG-PORT.DAT"), "rb").read()
    shutil.rmtree(folder)
    return settings, ports


def startup_seeds():
    settings, ports = settings_file()
    ports = bytearray(ports)
    text = b"CQ CQ CQ DE N0CALL N0CALL K\r\n"
    ports[1026 + 0:1026 + 2] = len(text).to_bytes(2, "little")
    ports[1026 + 2:1026 + 2 + len(text)] = text
    ports[2 * 1026:2 * 1026 + 2] = (5000).to_bytes(2, "little")  # a damaged length
    for which, name in ((3, "both"), (7, "both-screens"), (11, "both-ports-sent"), (1, "settings-only"),
                        (2, "ports-only")):
        s = Seed().byte(which).text(settings, 2 * 781).text(bytes(ports), 10 * 1026 + 64)
        write("startup_files", name, s)
    write("startup_files", "short-settings", Seed().byte(15).text(settings[:300], 2 * 781).text(bytes(ports[:1500]), 10 * 1026 + 64))


def pix_seeds():
    ops = RECEIVE | KEY | WAIT
    for uses, name in ((1, "view"), (2, "fill"), (4, "send"), (8, "print"), (24, "print-fill"), (15, "all")):
        s = Seed().byte(uses).number(2, 0, 1200).number(5, 0, 1200).text(PICTURE * (3 if uses == 1 else 1), 70000)
        s.op(ops, WAIT).number(100, 0, 1200)
        write("pix_files", name, s)


def editor_seeds():
    ops = RECEIVE | KEY | KEYWORD | WAIT
    edits = [0x5000, 0x5000, 0x4D00, 0x4D00, 0x1E61, 0x3062, 0x1C0D, 0x0E08, 0x5300, 0x4F00, 0x4700, 0x5100,
             0x4900, 0x1519, 0x4800, 0x3B00, 0x011B, 0x4B00]  # Down Down Right Right a b Enter BS Del End Home PgDn PgUp Ctrl-Y Up F1 Esc Left
    for received, name in ((0, "file"), (1, "received")):
        s = Seed().byte(received).text(PICTURE * 2, 70000)
        for w in edits:
            s.op(ops, KEYWORD).word(w)
        s.op(ops, RECEIVE).text(baudot("CQ DE N0ABC\r\n"), 64)
        s.op(ops, KEY).number(0, 0, 26).byte(4).byte(ord("y"))  # Ctrl-Y
        write("editor", name, s)


def server_seeds():
    ops = RECEIVE | RING | WAIT
    sessions = {
        "search": (0, ["RYRY QRZ DE AB1CD\r\n", "QRZ MOXABC DE AB1CD\r\n"]),
        "logon": (1, ["\r\n\r\n\r\n\r\nAB1CD AB1CD AB1CD\r\n"]),
        "commands": (2, ["\r\nAB1CD //LIST\r\n", "\r\n//DIR\r\n", "\r\n//READ#12\r\n", "\r\n//SIZE#13\r\n",
                         "\r\n//FILL#12\r\n", "\r\n//DISK\r\n", "\r\n//EXIT\r\n"]),
        "message": (3, ["HELLO FROM AB1CD\r\nTNX FOR THE PIX\r\n//END\r\n", "\r\n//EXIT\r\n"]),
    }
    for name, (state, texts) in sessions.items():
        for baud in (0, 1):
            s = Seed().byte(state * 2 + baud)
            for t in texts:
                body = baudot(t) if baud else t.encode()
                for part in chunks(body, 64):
                    s.op(ops, RECEIVE).text(part, 64)
                s.op(ops, WAIT).number(400, 0, 1200)
            write("server", f"{name}-{'baudot' if baud else 'ascii'}", s)


def host_config_seeds():
    sample = "call = N0CALL\ncom1 = /dev/ttyS0\ncom2 = air:default\nlpt1 = |lp\n#drive.C = ~/ham\n#dir = ~/ham\n"
    cases = {
        "sample": (1, sample, ["/snow"]),
        "options": (0, "", ["--call", "n0call", "--com2", "air:x", "--lpt1", "|lp -d P", "--drive", "D=ham",
                            "--mark", "1275", "--shift", "200", "--reverse", "/comp"]),
        "sound": (1, "com2 = wav:in.wav,out.wav\nmark = 2125\nshift = 850\nreverse = yes\nptt = rts:/dev/ttyS1\n",
                  ["--ptt", "rigctld:4532"]),
        "bad": (1, "call = W1AW-4\n", ["--frob"]),
        "network": (1, "com2 = rfc2217://shack.example.org:7000\n", ["--com1", "tcp://[::1]:4001"]),
    }
    for name, (use_file, text, args) in cases.items():
        s = Seed().byte(use_file).text(text, 4096)
        for a in args:
            s.text(a, 80)
        write("host_config", name, s)


def sb(cmd, value):
    """IAC SB COM-PORT-OPTION cmd value IAC SE, the value escaped."""
    return bytes([255, 250, 44, cmd]) + bytes(value).replace(b"\xff", b"\xff\xff") + bytes([255, 240])


def com_port_seeds():
    # What ser2net 4.3 sent on connecting and its answers to the program's
    # commands (recorded on a pty), then a notification split in two, a
    # speed change, RTS up and down and time passing.
    greeting = bytes([255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44])
    answers = (sb(112, [3]) + sb(106, [0]) + sb(107, [0]) + sb(101, [0, 0, 0, 75]) + sb(102, [5]) + sb(103, [1])
               + sb(105, [1]))
    s = Seed().number(1, 0, 3).word(1536).byte(0x04)
    for part in (greeting, answers[:40], answers[40:]):
        s.number(0, 0, 3).text(part, 64)
    s.number(3, 0, 3).number(600000, 0, 1000000).byte(0xFF)
    s.number(0, 0, 3).text(sb(104, [2]) + b"\x03\xff\xff\x0d\x00" + sb(107, [0xFF])[:5], 64)
    s.number(0, 0, 3).text(sb(107, [0xFF])[5:] + bytes([255, 241, 255, 250, 24, 1, 255, 240]), 64)
    s.number(1, 0, 3).word(1047).byte(0x04)
    s.number(2, 0, 3).byte(0x0A).number(2, 0, 3).byte(0x08)
    write("com_port", "ser2net", s)


def sound_seeds():
    folder = tempfile.mkdtemp(prefix="zt-seed-")
    for name, args, text in (("baudot-45", ["--baud", "45", "--code", "baudot"], "RYRY\r\n"),
                             ("ascii-300", ["--baud", "300", "--code", "ascii8"], "CQ DE N0CALL K\r\n")):
        wav = os.path.join(folder, name + ".wav")
        subprocess.run([f"{BUILD}/rttymodem", "--tx", "-o", wav, "--rate", "8000"] + args,
                       input=text.encode(), check=True)
        data = open(wav, "rb").read()[:16000]
        s = Seed().byte(1).number(2125, 300, 3000).number(170, 50, 1000).byte(0)
        s.number(0 if "45" in name else 6, 0, 6).number(5 if "baudot" in name else 8, 5, 8).number(1, 0, 2)
        write("sound", name, s.blob(data))
    shutil.rmtree(folder)
    # Raw samples, read from the back: a mark tone in noise, 2,000 samples a block.
    import math
    import random
    rnd = random.Random(1)
    s = Seed().byte(0).number(2125, 300, 3000).number(170, 50, 1000).byte(0).number(0, 0, 6).number(5, 5, 8)
    s.number(1, 0, 2).number(0, 0, 4)
    for block in range(2):
        s.number(1, 0, 15).number(2000, 1, 2048)
        for i in range(block * 2000, block * 2000 + 2000):
            v = int(12000 * math.sin(2 * math.pi * 2125 * i / 8000) + rnd.randint(-3000, 3000))
            s.number(v, -32768, 32767)
    write("sound", "raw-tone", s)
    # The loopback: 75 baud, 2125/170, 5 bits, 1.5 stop; a message with pauses.
    s = Seed().byte(2).number(0, 0, 3).byte(1).number(0, 0, 3).byte(0).number(2, 0, 5).number(5, 5, 8).number(1, 0, 2)
    for i, code in enumerate(baudot("CQ CQ DE N0CALL K")):
        s.byte(code).byte(i % 2)
        if i % 2:
            s.number(137 * i, 0, 3 * int(8000 / 75 * 8.5))
    write("sound", "loopback-pauses", s)


def found_inputs():
    # Inputs the long runs found (the faults mended), kept in finds/TARGET/.
    finds = os.path.join(HERE, "finds")
    for target in sorted(os.listdir(finds)) if os.path.isdir(finds) else []:
        for name in sorted(os.listdir(os.path.join(finds, target))):
            os.makedirs(os.path.join(HERE, "corpus", target), exist_ok=True)
            shutil.copyfile(os.path.join(finds, target, name), os.path.join(HERE, "corpus", target, name))


if __name__ == "__main__":
    shutil.rmtree(os.path.join(HERE, "corpus"), ignore_errors=True)
    receive_seeds()
    keys_seeds()
    startup_seeds()
    pix_seeds()
    editor_seeds()
    server_seeds()
    host_config_seeds()
    sound_seeds()
    com_port_seeds()
    found_inputs()
