#!/usr/bin/env python3
"""A scripted TDS 7.4 peer on loopback, just enough for FreeTDS's ODBC driver:
PRELOGIN (no encryption), LOGIN7 (decoded and logged), SQL batches and RPCs
(decoded and logged), answered with scripted token streams chosen by the
procedure name or the batch text. Logs one JSON line per event to stdout.

tds_peer.py [PORT [LIFETIME]]: port 0 takes a free port, named in the first
line ("listening"). The peer ends by itself after LIFETIME seconds (default
120), so that a test that dies without stopping it leaves nothing behind."""
import json, socket, struct, sys, threading, time

PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 14330
LIFETIME = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0
# The characters of each long output of P_LONG_OUTPUTS, and of P_HUGE_OUTPUT:
# one more than the room the provider keeps for a (max) output.
LONG_OUTPUT = 100000
HUGE_OUTPUT = 4 * 1024 * 1024 + 1
POLISH_CI_AS = struct.pack('<I', 0x00D00415) + b'\x00'   # LCID 0x415 (Polish), CI, AS
LOCK = threading.Lock()


def log(**kw):
    with LOCK:
        print(json.dumps(kw, ensure_ascii=False), flush=True)


def bvarchar(s):
    b = s.encode('utf-16-le')
    return bytes([len(s)]) + b


def usvarchar(s):
    return struct.pack('<H', len(s)) + s.encode('utf-16-le')


def done(token=0xFD, status=0, count=0, curcmd=0):
    return bytes([token]) + struct.pack('<HHQ', status, curcmd, count)


DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x1, 0x2, 0x10, 0x20


def envchange(kind, new, old):
    body = bytes([kind]) + new + old
    return b'\xE3' + struct.pack('<H', len(body)) + body


def message(token, number, cls, text, proc='', line=1, state=1):
    body = struct.pack('<iBB', number, state, cls) + usvarchar(text) + bvarchar('fake') + bvarchar(proc) + \
        struct.pack('<i', line)
    return bytes([token]) + struct.pack('<H', len(body)) + body


def returnstatus(v):
    return b'\x79' + struct.pack('<i', v)


class Reader:
    def __init__(self, data):
        self.d, self.i = data, 0

    def take(self, n):
        v = self.d[self.i:self.i + n]
        self.i += n
        return v

    def u8(self): return self.take(1)[0]
    def u16(self): return struct.unpack('<H', self.take(2))[0]
    def u32(self): return struct.unpack('<I', self.take(4))[0]
    def u64(self): return struct.unpack('<Q', self.take(8))[0]
    def more(self): return self.i < len(self.d)


TYPENAMES = {0x26: 'INTN', 0x68: 'BITN', 0x6A: 'DECIMALN', 0x6C: 'NUMERICN', 0x24: 'GUID', 0x2A: 'DATETIME2N',
             0x6F: 'DATETIMN', 0x6D: 'FLTN', 0xA7: 'BIGVARCHAR', 0xE7: 'NVARCHAR', 0xAF: 'BIGCHAR', 0xEF: 'NCHAR',
             0x28: 'DATEN', 0x29: 'TIMEN', 0xA5: 'BIGVARBINARY', 0x38: 'INT4', 0x32: 'BIT', 0x3D: 'DATETIME',
             0x6E: 'MONEYN', 0x63: 'NTEXT', 0x23: 'TEXT'}


def read_typeinfo(r):
    """Returns (typeinfo dict, raw typeinfo bytes)."""
    start = r.i
    t = r.u8()
    ti = {'type': TYPENAMES.get(t, hex(t)), 'code': t}
    if t in (0x26, 0x68, 0x24, 0x6F, 0x6D, 0x6E):
        ti['maxlen'] = r.u8()
    elif t in (0x6A, 0x6C):
        ti['maxlen'] = r.u8(); ti['precision'] = r.u8(); ti['scale'] = r.u8()
    elif t in (0x29, 0x2A, 0x2B):
        ti['scale'] = r.u8()
    elif t == 0x28:
        pass
    elif t in (0xA7, 0xAF, 0xE7, 0xEF):
        ti['maxlen'] = r.u16(); ti['collation'] = r.take(5).hex()
    elif t in (0xA5, 0xAD):
        ti['maxlen'] = r.u16()
    elif t in (0x63, 0x23):
        ti['maxlen'] = r.u32(); ti['collation'] = r.take(5).hex()
    else:
        ti['fixed'] = True
    return ti, r.d[start:r.i]


def read_value(r, ti):
    t = ti['code']
    if t in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):
        if ti['maxlen'] == 0xFFFF:
            total = r.u64()
            if total == 0xFFFFFFFFFFFFFFFF:
                return None
            data = b''
            while True:
                n = r.u32()
                if n == 0:
                    break
                data += r.take(n)
            return data
        n = r.u16()
        return None if n == 0xFFFF else r.take(n)
    if t in (0x63, 0x23):
        ln = r.u32()
        return None if ln == 0xFFFFFFFF else r.take(ln)
    if ti.get('fixed'):
        size = {0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x3D: 8, 0x3E: 8, 0x3C: 8}.get(t, 0)
        return r.take(size)
    n = r.u8()
    return None if n == 0 else r.take(n)


def show(ti, raw):
    if raw is None:
        return None
    t = ti['code']
    if t in (0xE7, 0xEF, 0x63):
        s = raw.decode('utf-16-le')
        return s if len(s) <= 80 else f'{s[:40]}...({len(s)} chars)'
    if t in (0xA7, 0xAF):
        s = raw.decode('cp1250', 'replace')
        return s if len(s) <= 80 else f'{s[:40]}...({len(s)} bytes)'
    if t == 0x26:
        return int.from_bytes(raw, 'little', signed=True)
    if t == 0x68:
        return raw != b'\x00'
    if t == 0x2A:
        # time in units of 10**-scale s (3 to 5 bytes), then days since 0001-01-01 (3 bytes)
        import datetime
        scale = ti['scale']
        tlen = 3 if scale <= 2 else 4 if scale <= 4 else 5
        ticks = int.from_bytes(raw[:tlen], 'little')
        day = datetime.date(1, 1, 1) + datetime.timedelta(days=int.from_bytes(raw[tlen:tlen + 3], 'little'))
        secs, frac = divmod(ticks, 10 ** scale)
        return f'{day.isoformat()} {secs // 3600:02d}:{secs // 60 % 60:02d}:{secs % 60:02d}.{frac:0{scale}d}'
    if t in (0x6A, 0x6C):
        mag = int.from_bytes(raw[1:], 'little')
        return ('' if raw[0] else '-') + str(mag) + f' (scale {ti["scale"]})'
    return raw.hex()


def parse_all_headers(r):
    total = r.u32()
    hdrs = r.take(total - 4)
    # transaction descriptor header (type 2): 4 len, 2 type, 8 descriptor, 4 outstanding
    out, h = [], Reader(hdrs)
    while h.more():
        ln = h.u32(); ty = h.u16(); body = h.take(ln - 6)
        out.append({'type': ty, 'body': body.hex()})
    return out


def encode_value(ti, py):
    """Value bytes for a RETURNVALUE/ROW of the typeinfo ti."""
    t = ti['code']
    if py is None:
        if t in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):
            return b'\xff' * 8 if ti['maxlen'] == 0xFFFF else b'\xff\xff'
        return b'\x00'
    if t in (0xE7, 0xEF, 0xA7, 0xAF):
        data = py.encode('utf-16-le') if t in (0xE7, 0xEF) else py.encode('cp1250')
        if ti['maxlen'] == 0xFFFF:
            parts = [struct.pack('<Q', len(data))]
            for k in range(0, len(data), 8000):
                chunk = data[k:k + 8000]
                parts += [struct.pack('<I', len(chunk)), chunk]
            return b''.join(parts) + struct.pack('<I', 0)
        return struct.pack('<H', len(data)) + data
    if t == 0x26:
        n = ti['maxlen']
        return bytes([n]) + int(py).to_bytes(n, 'little', signed=True)
    if t in (0x6A, 0x6C):
        # py: scaled integer
        n = ti['maxlen']
        return bytes([n, 1 if py >= 0 else 0]) + abs(int(py)).to_bytes(n - 1, 'little')
    if isinstance(py, bytes):
        return bytes([len(py)]) + py
    raise ValueError(ti)


def colmetadata(cols):
    out = b'\x81' + struct.pack('<H', len(cols))
    for name, tinfo in cols:
        out += struct.pack('<IH', 0, 0x0001) + tinfo + bvarchar(name)
    return out


def row(values):
    return b'\xD1' + b''.join(values)


INT_TI = bytes([0x26, 4])
VARCHAR50_TI = bytes([0xA7]) + struct.pack('<H', 50) + POLISH_CI_AS


def one_int_rows():
    return colmetadata([('n', INT_TI)]) + row([bytes([4]) + struct.pack('<i', 1)])


class Conn:
    def __init__(self, sock, n):
        self.s, self.n, self.tran = sock, n, 0
        self.pending_attn = False

    def recv_exact(self, n):
        b = b''
        while len(b) < n:
            c = self.s.recv(n - len(b))
            if not c:
                raise EOFError
            b += c
        return b

    def recv_message(self):
        data, ptype = b'', None
        while True:
            hdr = self.recv_exact(8)
            ptype, status, length = hdr[0], hdr[1], struct.unpack('>H', hdr[2:4])[0]
            data += self.recv_exact(length - 8)
            if status & 1:
                return ptype, data

    def send(self, payload, ptype=0x04):
        size, pid = 4096 - 8, 1
        chunks = [payload[i:i + size] for i in range(0, len(payload), size)] or [b'']
        packets = []
        for k, c in enumerate(chunks):
            status = 1 if k == len(chunks) - 1 else 0
            packets += [struct.pack('>BBHHBB', ptype, status, len(c) + 8, 0, pid, 0), c]
            pid = (pid + 1) % 256
        self.s.sendall(b''.join(packets))

    def prelogin(self, data):
        # The client's options: token, offset, length, ending with 0xFF.
        r, asked = Reader(data), None
        while r.more():
            tok = r.u8()
            if tok == 0xFF:
                break
            off, ln = struct.unpack('>HH', r.take(4))
            if tok == 0x01 and ln >= 1:
                asked = data[off]
        log(conn=self.n, event='PRELOGIN', bytes=len(data), encryption=asked)
        opts = [(0x00, bytes([15, 0, 0x07, 0xD0, 0, 0])), (0x01, b'\x02'), (0x02, b'\x00'), (0x04, b'\x00')]
        off = 5 * len(opts) + 1
        head, body = b'', b''
        for tok, val in opts:
            head += struct.pack('>BHH', tok, off + len(body), len(val))
            body += val
        self.send(head + b'\xff' + body)

    def login(self, data):
        r = Reader(data)
        fixed = struct.unpack('<IIIIII', data[:24])
        fields = {}
        names = ['HostName', 'UserName', 'Password', 'AppName', 'ServerName', 'Extension', 'CltIntName',
                 'Language', 'Database']
        for k, name in enumerate(names):
            off, cch = struct.unpack('<HH', data[36 + 4 * k:40 + 4 * k])
            raw = data[off:off + 2 * cch]
            if name == 'Password':
                raw = bytes((((b ^ 0xA5) << 4) & 0xF0) | ((b ^ 0xA5) >> 4) for b in raw)
            if name != 'Extension':
                fields[name] = raw.decode('utf-16-le', 'replace')
        log(conn=self.n, event='LOGIN7', tds_version=hex(fixed[1]), packet_size=fixed[2],
            option_flags=data[24:28].hex(), client_lcid=hex(struct.unpack('<I', data[32:36])[0]), **fields)
        resp = envchange(1, bvarchar(fields.get('Database') or 'master'), bvarchar('master'))
        resp += envchange(7, bytes([5]) + POLISH_CI_AS, b'\x00')
        resp += envchange(4, bvarchar('4096'), bvarchar('4096'))
        body = b'\x01' + bytes([0x74, 0x00, 0x00, 0x04]) + bvarchar('Microsoft SQL Server') + bytes([15, 0, 0x07, 0xD0])
        resp += b'\xAD' + struct.pack('<H', len(body)) + body
        resp += done()
        self.send(resp)

    def batch(self, data):
        r = Reader(data)
        hdrs = parse_all_headers(r)
        text = r.d[r.i:].decode('utf-16-le', 'replace')
        log(conn=self.n, event='BATCH', text=text, headers=hdrs)
        up = text.upper().strip()
        if up.startswith('WAITFOR'):
            log(conn=self.n, event='SILENT (no answer)')
            return
        if up == 'BEGIN TRAN':
            self.tran += 1
            desc = struct.pack('<Q', 0x1122334455667700 + self.tran)
            self.send(envchange(8, bytes([8]) + desc, b'\x00') + done())
            return
        if 'COMMIT' in up or 'ROLLBACK' in up:
            desc = struct.pack('<Q', 0x1122334455667700 + self.tran)
            kind = 9 if 'COMMIT' in up else 10
            self.send(envchange(kind, b'\x00', bytes([8]) + desc) + done())
            return
        if up == 'NODATA THEN ERROR':
            self.send(done(status=DONE_COUNT | DONE_MORE, count=0) +
                      message(0xAA, 50000, 16, '[70013]Błąd podczas usuwania księgowań pozarejestrowych') +
                      done(status=DONE_ERROR, count=0))
            return
        if up.startswith("SELECT 'ŁÓDŹ"):
            self.send(colmetadata([('miasto_łódź', VARCHAR50_TI)]) +
                      row([encode_value({'code': 0xA7, 'maxlen': 50}, 'Łódź – Gdańsk')]) + done(status=DONE_COUNT, count=1))
            return
        if up == 'NODATA THEN ROWS':
            self.send(done(status=DONE_COUNT | DONE_MORE, count=0) + one_int_rows() + done(status=DONE_COUNT, count=1))
            return
        if up == 'SELECT TYPES':
            dt_ti = bytes([0x6F, 8])
            money_ti = bytes([0x6E, 8])
            num_ti = bytes([0x6C, 9, 18, 2])
            guid_ti = bytes([0x24, 16])
            nvmax_ti = bytes([0xE7]) + struct.pack('<H', 0xFFFF) + POLISH_CI_AS
            cols = [('d', dt_ti), ('m', money_ti), ('k', num_ti), ('g', guid_ti), ('w', nvmax_ti),
                    ('v', VARCHAR50_TI)]
            # 2024-02-29 13:45:07.997: days since 1900-01-01, 1/300 s ticks
            import datetime
            days = (datetime.date(2024, 2, 29) - datetime.date(1900, 1, 1)).days
            ticks = (13 * 3600 + 45 * 60 + 7) * 300 + 299
            dt = struct.pack('<iI', days, ticks)
            money = struct.pack('<iI', 0, 43215)   # 4.3215
            guid = bytes.fromhex('d3c2b10a5f4e71408293a4b5c6d7e8f9')
            vals = [bytes([8]) + dt, bytes([8]) + money, encode_value({'code': 0x6C, 'maxlen': 9}, -1234567),
                    bytes([16]) + guid, encode_value({'code': 0xE7, 'maxlen': 0xFFFF}, 'Zażółć gęślą jaźń'),
                    encode_value({'code': 0xA7, 'maxlen': 50}, 'Łódź – Gdańsk')]
            self.send(colmetadata(cols) + row(vals) + done(status=DONE_COUNT, count=1))
            return
        self.send(done())

    def rpc(self, data):
        r = Reader(data)
        hdrs = parse_all_headers(r)
        nlen = r.u16()
        name = ('procid:%d' % r.u16()) if nlen == 0xFFFF else r.take(2 * nlen).decode('utf-16-le')
        flags = r.u16()
        params = []
        while r.more():
            pname = r.take(2 * r.u8()).decode('utf-16-le')
            status = r.u8()
            ti, raw_ti = read_typeinfo(r)
            val = read_value(r, ti)
            params.append((pname, status, ti, raw_ti, val))
        log(conn=self.n, event='RPC', name=name, headers=hdrs,
            params=[{'name': p, 'output': bool(st & 1), **{k: v for k, v in ti.items() if k != 'code'},
                     'value': show(ti, v)} for p, st, ti, _, v in params])
        outs = [(k, p) for k, p in enumerate(params) if p[1] & 1]

        def returnvalues(values):
            out = b''
            for (k, (pname, st, ti, raw_ti, v)), py in zip(outs, values):
                out += b'\xAC' + struct.pack('<H', k) + bvarchar(pname) + b'\x01' + struct.pack('<IH', 0, 0) + \
                    raw_ti + encode_value(ti, py)
            return out

        def echo_or(k, default):
            pname, st, ti, raw_ti, v = params[k]
            if ti['code'] in (0xE7, 0xEF) and v is not None:
                return v.decode('utf-16-le')
            if ti['code'] in (0xA7, 0xAF) and v is not None:
                return v.decode('cp1250')
            return default

        up = name.upper()
        stmt = ' '.join(p[4].decode('utf-16-le', 'replace') for p in params
                        if p[4] is not None and p[2]['code'] in (0x63, 0xE7))
        if (up.startswith('SP_') or up.startswith('PROCID')) and 'NODATA THEN ERROR' in stmt.upper():
            if True:
                self.send(done(0xFF, DONE_COUNT | DONE_MORE, 0) +
                          message(0xAA, 50000, 16, '[70013]Błąd podczas usuwania księgowań pozarejestrowych') +
                          done(0xFF, DONE_ERROR | DONE_MORE, 0) + returnstatus(0) + done(0xFE))
                return
        if up == 'P_TYPES':
            vals = []
            for k, (pname, st, ti, raw_ti, v) in outs:
                if ti['code'] == 0xE7:
                    vals.append('ż' * 70000)           # an answer longer than 65536 characters
                elif ti['code'] == 0xA7:
                    vals.append('Księgowanie zakończone: ' + 'ąęł' * 325)   # 999 characters
                elif ti['code'] == 0x26:
                    vals.append(42)
                elif ti['code'] in (0x6A, 0x6C):
                    vals.append(24680)
                else:
                    vals.append(None)
            self.send(returnstatus(7) + returnvalues(vals) + done(0xFE))
        elif up == 'P_LONG_OUTPUTS':
            # Each text output ends in its own mark, so that a cut shows.
            vals = []
            for k, (pname, st, ti, raw_ti, v) in outs:
                if ti['code'] in (0xE7, 0xEF, 0x63):
                    vals.append('ż' * (LONG_OUTPUT - 3) + 'END')
                elif ti['code'] in (0xA7, 0xAF, 0x23):
                    vals.append('ą' * (LONG_OUTPUT - 3) + 'END')
                else:
                    vals.append(None)
            self.send(returnstatus(0) + returnvalues(vals) + done(0xFE))
        elif up == 'P_HUGE_OUTPUT':
            self.send(returnstatus(0) + returnvalues(['x' * HUGE_OUTPUT for _ in outs]) + done(0xFE))
        elif up == 'P_NODATA_FIRST':
            # an UPDATE of no row (NOCOUNT OFF) before the procedure sets its outputs
            self.send(done(0xFF, DONE_COUNT | DONE_MORE, 0) + returnstatus(5) +
                      returnvalues([99 for _ in outs]) + done(0xFE))
        elif up == 'P_NODATA_THEN_ERROR':
            self.send(done(0xFF, DONE_COUNT | DONE_MORE, 0) +
                      message(0xAA, 50000, 16, '[70013]Błąd podczas usuwania księgowań pozarejestrowych', name) +
                      done(0xFF, DONE_ERROR | DONE_MORE, 0) + returnstatus(0) + returnvalues([None for _ in outs]) +
                      done(0xFE))
        elif up == 'P_ROWS_THEN_ERROR':
            self.send(one_int_rows() + done(0xFF, DONE_COUNT | DONE_MORE, 1) +
                      message(0xAA, 50000, 16, '[70013]Błąd podczas usuwania księgowań pozarejestrowych', name) +
                      done(0xFF, DONE_ERROR | DONE_MORE, 0) + returnstatus(0) + returnvalues([None for _ in outs]) +
                      done(0xFE))
        elif up == 'P_ERROR_FIRST':
            self.send(message(0xAA, 50000, 16, '[70013]Błąd podczas usuwania księgowań pozarejestrowych', name) +
                      done(0xFF, DONE_ERROR | DONE_MORE, 0) + one_int_rows() + done(0xFF, DONE_COUNT | DONE_MORE, 1) +
                      returnstatus(0) + returnvalues([None for _ in outs]) + done(0xFE))
        elif up == 'P_INFO_ROWS':
            self.send(message(0xAB, 0, 0, 'Uwaga: łódź', name) + done(0xFF, DONE_MORE, 0) + one_int_rows() +
                      done(0xFF, DONE_COUNT | DONE_MORE, 1) + returnstatus(3) + returnvalues([11 for _ in outs]) +
                      done(0xFE))
        else:
            self.send(returnstatus(0) + returnvalues([None for _ in outs]) + done(0xFE))

    def run(self):
        try:
            while True:
                ptype, data = self.recv_message()
                if ptype == 0x12:
                    self.prelogin(data)
                elif ptype == 0x10:
                    self.login(data)
                elif ptype == 0x01:
                    self.batch(data)
                elif ptype == 0x03:
                    self.rpc(data)
                elif ptype == 0x06:
                    log(conn=self.n, event='ATTENTION (cancel)')
                    self.send(done(status=DONE_ATTN))
                elif ptype == 0x0E:
                    r = Reader(data)
                    hdrs = parse_all_headers(r)
                    req = r.u16()
                    log(conn=self.n, event='TRANSACTION MANAGER REQUEST', request=req, headers=hdrs,
                        rest=r.d[r.i:].hex())
                    self.send(done())
                else:
                    log(conn=self.n, event='packet', type=hex(ptype), bytes=len(data))
                    self.send(done())
        except (EOFError, ConnectionResetError, socket.timeout):
            log(conn=self.n, event='CLOSED by client')
        finally:
            self.s.close()


def main():
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(('127.0.0.1', PORT))
    srv.listen(8)
    log(event='listening', port=srv.getsockname()[1])
    end = time.monotonic() + LIFETIME
    n = 0
    while time.monotonic() < end:
        srv.settimeout(max(0.1, end - time.monotonic()))
        try:
            c, _ = srv.accept()
        except socket.timeout:
            break
        c.settimeout(LIFETIME)
        n += 1
        threading.Thread(target=Conn(c, n).run, daemon=True).start()
    log(event='lifetime over')


if __name__ == '__main__':
    main()
