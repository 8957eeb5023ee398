"""Test certificates for the stand-in, made with the openssl command line.

Everything lives in one folder: a test certificate authority (ca.pem, ca.key) and three server
certificates that it signs, each with its key:

  server.pem / server.key          valid now, for the dev hosts, localhost, 127.0.0.1 and ::1
  expired.pem / expired.key        the same names, but its validity ended yesterday
  wrong-host.pem / wrong-host.key  valid now, but only for a host that nothing asks for

The files are kept and reused while the folder's hosts.txt still lists the same names, so a demo can
be restarted without trusting a new authority each time.
"""

import datetime
import fcntl
import os
import secrets
import subprocess
import tempfile

DEV_HOSTS = (
    "app.zuva.localhost",
    "api.zuva.localhost",
    "korvane.localhost",
    "steamcommunity.localhost",
    "localhost",
)
LOOPBACK_ADDRESSES = ("127.0.0.1", "::1")
WRONG_HOST = "wrong-host.invalid"

KINDS = ("server", "expired", "wrong-host")

REQ_CONFIG = """\
[ req ]
distinguished_name = dn
prompt = no
x509_extensions = ca_ext

[ dn ]
CN = ZUVA stand-in test CA

[ ca_ext ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
"""

CA_CONFIG = """\
[ ca ]
default_ca = standin_ca

[ standin_ca ]
database = {db}/index.txt
new_certs_dir = {db}
serial = {db}/serial
certificate = {ca_cert}
private_key = {ca_key}
default_md = sha256
policy = policy_any
unique_subject = no
copy_extensions = none
email_in_dn = no

[ policy_any ]
commonName = supplied
"""

SERVER_EXTENSIONS = """\
[ server_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = {names}
"""


def _openssl(*args, cwd=None):
    result = subprocess.run(["openssl", *args], cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], result.stderr.strip()))


def _new_key(path):
    _openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path)
    os.chmod(path, 0o600)


def _asn1_time(moment):
    return moment.strftime("%Y%m%d%H%M%SZ")


def _alt_names(hosts):
    parts = ["DNS:" + h for h in hosts]
    parts += ["IP:" + a for a in LOOPBACK_ADDRESSES]
    return ", ".join(parts)


def _make_ca(folder, work):
    req_cnf = os.path.join(work, "req.cnf")
    with open(req_cnf, "w") as f:
        f.write(REQ_CONFIG)
    key = os.path.join(folder, "ca.key")
    _new_key(key)
    _openssl("req", "-x509", "-new", "-config", req_cnf, "-key", key, "-sha256", "-days", "3650",
             "-out", os.path.join(folder, "ca.pem"))


def _issue(folder, work, kind, names, not_before, not_after):
    req_cnf = os.path.join(work, "req.cnf")
    db = os.path.join(work, "db-" + kind)
    os.mkdir(db)
    open(os.path.join(db, "index.txt"), "w").close()
    with open(os.path.join(db, "serial"), "w") as f:
        f.write("01" + secrets.token_hex(8) + "\n")
    ca_cnf = os.path.join(work, "ca-%s.cnf" % kind)
    with open(ca_cnf, "w") as f:
        f.write(CA_CONFIG.format(db=db, ca_cert=os.path.join(folder, "ca.pem"),
                                 ca_key=os.path.join(folder, "ca.key")))
    ext_cnf = os.path.join(work, "ext-%s.cnf" % kind)
    with open(ext_cnf, "w") as f:
        f.write(SERVER_EXTENSIONS.format(names=names))

    key = os.path.join(folder, kind + ".key")
    csr = os.path.join(work, kind + ".csr")
    _new_key(key)
    _openssl("req", "-new", "-config", req_cnf, "-key", key, "-subj", "/CN=ZUVA stand-in " + kind,
             "-out", csr)
    _openssl("ca", "-batch", "-notext", "-config", ca_cnf, "-extfile", ext_cnf, "-extensions", "server_ext",
             "-startdate", _asn1_time(not_before), "-enddate", _asn1_time(not_after),
             "-in", csr, "-out", os.path.join(folder, kind + ".pem"))


def _stamp(hosts):
    return "\n".join(hosts) + "\n"


def ensure_certificates(folder, extra_hosts=()):
    """Makes (or reuses) the authority and the three server certificates in `folder`.

    Returns a dict of paths: "ca", and for each kind "<kind>" -> (cert, key).
    """
    hosts = list(DEV_HOSTS) + [h for h in extra_hosts if h not in DEV_HOSTS]
    os.makedirs(folder, exist_ok=True)
    # Stand-ins of tests that run at once share the folder: one makes the certificates while the
    # others wait, so none reads a key that another is still replacing.
    with open(os.path.join(folder, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return _ensure_locked(folder, hosts)


def _ensure_locked(folder, hosts):
    stamp_path = os.path.join(folder, "hosts.txt")
    wanted = ["ca.pem", "ca.key"] + [k + ext for k in KINDS for ext in (".pem", ".key")]
    fresh = all(os.path.exists(os.path.join(folder, name)) for name in wanted)
    if fresh and os.path.exists(stamp_path):
        with open(stamp_path) as f:
            fresh = f.read() == _stamp(hosts)
    else:
        fresh = False

    if not fresh:
        now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        day = datetime.timedelta(days=1)
        with tempfile.TemporaryDirectory(prefix="standin-ca-") as work:
            _make_ca(folder, work)
            _issue(folder, work, "server", _alt_names(hosts), now - day, now + 825 * day)
            _issue(folder, work, "expired", _alt_names(hosts), now - 30 * day, now - day)
            _issue(folder, work, "wrong-host", "DNS:" + WRONG_HOST, now - day, now + 825 * day)
        with open(stamp_path, "w") as f:
            f.write(_stamp(hosts))

    paths = {"ca": os.path.join(folder, "ca.pem")}
    for kind in KINDS:
        paths[kind] = (os.path.join(folder, kind + ".pem"), os.path.join(folder, kind + ".key"))
    return paths
