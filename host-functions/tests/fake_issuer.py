#!/usr/bin/env python3
"""A loopback OpenID Connect issuer for the sign-in tests (standard library only).

    fake_issuer.py KEYS_JSON

KEYS_JSON holds {"main": {"n": hex, "e": hex, "d": hex}, "other": {...}}: RSA keys the test made. Id tokens are
signed with "main" (RS256, PKCS#1 v1.5 over SHA-256, by modular exponentiation); "/jwks" publishes it alone. The
server listens on 127.0.0.1 at a free port and writes "port N" to standard error once it is ready.

Routes, under an optional path prefix that the test picks as part of its issuer:
  GET  <prefix>/.well-known/openid-configuration
  GET  /authorize       302 to the redirect URI with code and state (or error)
  POST /token           authorization_code (S256 checked, codes good once) and refresh_token (rotated)
  POST /revoke          noted in the log
  POST /api/auth/...    the native sign-in endpoints: scripted answers (CONTROL["native"]), where the text
                        "{code}" becomes a code issued for the codeChallenge of the last password or passkey step
  ANY  /api/...         scripted answers (CONTROL["api"]), else 200 with the request echoed; "{code}" becomes a
                        code issued for the request body's clientId and codeChallenge (the broker API)
  GET  /jwks
  POST /__control       merges a JSON object into the behaviour below
  GET  /__log           every request so far: method, path, form
"""

import base64
import hashlib
import json
import secrets
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

KEYS = json.load(open(sys.argv[1]))
LOCK = threading.Lock()
LOG = []
CODES = {}
REFRESH = {}
CONTROL = {
    "prefix": "",  # the issuer's path
    "discovery_status": 200,
    "discovery_redirect": False,  # 301 to a second URL of the document first
    "document": {},  # members merged into the document (null removes one)
    "authorize_error": None,
    "token_status": None,  # a forced status for /token, with token_error
    "token_error": "invalid_grant",
    "token_redirect": None,  # a URL /token answers 307 to
    "token_raw": None,  # {"status": N, "body": text}: /token answers exactly that
    "rotate": True,
    "expires_in": 3600,
    "access_aud": ["lumo-api"],
    "id_alg": "RS256",
    "id_key": "main",
    "id_claims": {},  # claims merged into the id token
    "refresh_id_token": False,
    "native": {},  # path -> list of {"status": N, "body": JSON} answered in turn
    "api": [],  # {"status": N, "body": JSON} or {"status": N, "raw": text}, answered in turn
}
NATIVE_REQUEST = {}  # the client, redirect URI and challenge of the last step that began a native sign-in


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


DIGEST_INFO = bytes.fromhex("3031300d060960864801650304020105000420")


def rs256(key, message):
    n, d = int(key["n"], 16), int(key["d"], 16)
    size = (n.bit_length() + 7) // 8
    t = DIGEST_INFO + hashlib.sha256(message).digest()
    em = b"\x00\x01" + b"\xff" * (size - len(t) - 3) + b"\x00" + t
    return pow(int.from_bytes(em, "big"), d, n).to_bytes(size, "big")


def jwt(header, claims, key=None):
    signing = b64url(json.dumps(header).encode()) + "." + b64url(json.dumps(claims).encode())
    signature = b"" if key is None else rs256(key, signing.encode())
    return signing + "." + b64url(signature)


def key_jwk(name):
    key = KEYS[name]
    as_bytes = lambda h: int(h, 16).to_bytes((int(h, 16).bit_length() + 7) // 8, "big")
    return {"kty": "RSA", "kid": name, "alg": "RS256", "use": "sig", "n": b64url(as_bytes(key["n"])),
            "e": b64url(as_bytes(key["e"]))}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def origin(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def issuer(self):
        return self.origin() + CONTROL["prefix"]

    def answer(self, status, body=None, headers=()):
        data = b"" if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode())
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def note(self, form, json_body=None):
        url = urllib.parse.urlsplit(self.path)
        entry = {"method": self.command, "path": url.path, "query": url.query, "form": form,
                 "authorization": self.headers.get("Authorization"), "content_type": self.headers.get("Content-Type")}
        if json_body is not None:
            entry["json"] = json_body
        with LOCK:
            LOG.append(entry)

    def issue_codes(self, value, request, redirect_uri=None):
        """Replaces the text "{code}" by a code issued for the request's codeChallenge and client."""
        if isinstance(value, dict):
            redirect_uri = value.get("redirectUri", redirect_uri)
            return {name: self.issue_codes(member, request, redirect_uri) for name, member in value.items()}
        if value == "{code}":
            code = secrets.token_urlsafe(16)
            with LOCK:
                CODES[code] = {"client_id": request.get("clientId"),
                               "redirect_uri": redirect_uri or request.get("redirectUri"),
                               "code_challenge": request.get("codeChallenge"), "code_challenge_method": "S256"}
            return code
        return value

    def api(self, body):
        url = urllib.parse.urlsplit(self.path)
        parsed = None
        if body:
            try:
                parsed = json.loads(body)
            except ValueError:
                parsed = body
        self.note({}, parsed)
        if url.path.startswith("/api/auth/"):
            if isinstance(parsed, dict) and "codeChallenge" in parsed:
                NATIVE_REQUEST.clear()
                NATIVE_REQUEST.update(parsed)
            with LOCK:
                script = CONTROL["native"].get(url.path) or []
                reply = script.pop(0) if script else None
            if reply is None:
                return self.answer(404, {"message": "no answer scripted for " + url.path})
            return self.answer(reply["status"], self.issue_codes(reply.get("body"), dict(NATIVE_REQUEST)))
        with LOCK:
            reply = CONTROL["api"].pop(0) if CONTROL["api"] else None
        if reply is None:
            return self.answer(200, {"method": self.command, "path": url.path, "query": url.query, "body": parsed})
        if "raw" in reply:
            return self.answer(reply["status"], reply["raw"].encode())
        return self.answer(reply["status"], self.issue_codes(reply.get("body"), parsed if isinstance(parsed, dict) else {}))

    def do_PUT(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.api(self.rfile.read(length).decode())

    def do_DELETE(self):
        return self.do_PUT()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path.startswith("/api/"):
            return self.api("")
        self.note({})
        query = dict(urllib.parse.parse_qsl(url.query))
        well_known = CONTROL["prefix"] + "/.well-known/openid-configuration"
        if url.path == well_known or url.path == "/moved/openid-configuration":
            if url.path == well_known and CONTROL["discovery_redirect"]:
                return self.answer(301, None, [("Location", "/moved/openid-configuration")])
            if CONTROL["discovery_status"] != 200:
                return self.answer(CONTROL["discovery_status"], {"error": "down"})
            document = {
                "issuer": self.issuer(),
                "authorization_endpoint": self.origin() + "/authorize",
                "token_endpoint": self.origin() + "/token",
                "revocation_endpoint": self.origin() + "/revoke",
                "jwks_uri": self.origin() + "/jwks",
            }
            for name, value in CONTROL["document"].items():
                if value is None:
                    document.pop(name, None)
                else:
                    document[name] = value.replace("{origin}", self.origin())
            return self.answer(200, document)
        if url.path == "/jwks":
            return self.answer(200, {"keys": [key_jwk("main")]})
        if url.path == "/authorize":
            target = query["redirect_uri"]
            joiner = "&" if "?" in target else "?"
            if CONTROL["authorize_error"]:
                pairs = {"error": CONTROL["authorize_error"], "state": query["state"]}
            else:
                code = secrets.token_urlsafe(16)
                with LOCK:
                    CODES[code] = dict(query)
                pairs = {"code": code, "state": query["state"]}
            return self.answer(302, None, [("Location", target + joiner + urllib.parse.urlencode(pairs))])
        if url.path == "/__log":
            with LOCK:
                return self.answer(200, LOG)
        return self.answer(404, {"error": "not_found"})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode()
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/__control":
            changes = json.loads(body)
            with LOCK:
                CONTROL["native"].update(changes.pop("native", {}))  # scripts of other paths stay
                CONTROL.update(changes)
            return self.answer(200, {})
        if url.path == "/api/echo":
            self.note({})
            return self.answer(200, json.loads(body))
        if url.path == "/api/signup":  # not the sign-up endpoint, which lies under /api/auth/
            self.note({})
            return self.answer(401, {"message": "refused " + url.path})
        if url.path.startswith("/api/"):
            return self.api(body)
        form = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
        self.note(form)
        if url.path == "/revoke":
            return self.answer(200, None)
        if url.path != "/token":
            return self.answer(404, {"error": "not_found"})
        if CONTROL["token_raw"]:
            raw = CONTROL["token_raw"]
            return self.answer(raw["status"], raw["body"].encode())
        if CONTROL["token_redirect"]:
            return self.answer(307, None, [("Location", CONTROL["token_redirect"])])
        if CONTROL["token_status"]:
            return self.answer(CONTROL["token_status"], {"error": CONTROL["token_error"], "error_description": "forced"})
        grant = form.get("grant_type")
        if grant == "authorization_code":
            with LOCK:
                request = CODES.pop(form.get("code", ""), None)
            if request is None:
                return self.answer(400, {"error": "invalid_grant", "error_description": "unknown or used code"})
            challenge = b64url(hashlib.sha256(form.get("code_verifier", "").encode()).digest())
            if challenge != request.get("code_challenge") or request.get("code_challenge_method") != "S256":
                return self.answer(400, {"error": "invalid_grant", "error_description": "PKCE verification failed"})
            if form.get("redirect_uri") != request.get("redirect_uri"):
                return self.answer(400, {"error": "invalid_grant", "error_description": "redirect_uri differs"})
            return self.answer(200, self.tokens(request.get("client_id"), request.get("nonce"), True))
        if grant == "refresh_token":
            with LOCK:
                known = REFRESH.get(form.get("refresh_token", ""))
                if known is None or known["used"]:
                    return self.answer(400, {"error": "invalid_grant", "error_description": "refresh token is spent"})
                if CONTROL["rotate"]:
                    known["used"] = True
            return self.answer(200, self.tokens(known["client_id"], None, CONTROL["refresh_id_token"]))
        return self.answer(400, {"error": "unsupported_grant_type"})

    def tokens(self, client_id, nonce, with_id_token):
        now = int(time.time())
        access = jwt({"alg": "none"}, {"sub": "user-1", "aud": CONTROL["access_aud"], "iat": now,
                                       "jti": secrets.token_urlsafe(8)})
        refresh = secrets.token_urlsafe(24)
        with LOCK:
            REFRESH[refresh] = {"client_id": client_id, "used": False}
        answer = {"access_token": access, "token_type": "Bearer", "refresh_token": refresh,
                  "expires_in": CONTROL["expires_in"]}
        if with_id_token:
            claims = {"iss": self.issuer(), "sub": "user-1", "aud": client_id, "exp": now + 600, "iat": now,
                      "name": "Test User"}
            if nonce is not None:
                claims["nonce"] = nonce
            claims.update(CONTROL["id_claims"])
            if "exp_offset" in claims:
                claims["exp"] = now + claims.pop("exp_offset")
            alg = CONTROL["id_alg"]
            key = None if alg == "none" else KEYS[CONTROL["id_key"]]
            answer["id_token"] = jwt({"alg": alg, "kid": "main", "typ": "JWT"}, claims, key)
        if CONTROL["expires_in"] is None:
            answer.pop("expires_in")
        return answer


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
sys.stderr.write("port %d\n" % server.server_address[1])
sys.stderr.flush()
server.serve_forever()
