#!/usr/bin/env python3
"""What the mail tests ask of Python's own email package, apart from the program's code.

  mail_judge.py messages <maildir>         one line per mail in new/ and cur/: the subject, then
                                           TAB, filename=sha256 per attachment, TAB-separated
  mail_judge.py body <maildir>             the text part of every mail, its lines as they are
  mail_judge.py headers <maildir>          one line per mail: From, To, Cc, Subject (decoded),
                                           TAB-separated
  mail_judge.py compose <out> <from> <to> <subject> [name=path ...]
                                           writes a MIME mail with a text part and the files as
                                           base64 attachments
  mail_judge.py sha256 <file>              the file's sha256
"""
import email
import email.policy
import hashlib
import os
import sys
from email.message import EmailMessage


def mails(maildir):
    for sub in ("new", "cur"):
        folder = os.path.join(maildir, sub)
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                yield email.message_from_binary_file(f, policy=email.policy.default)


def main(argv):
    cmd = argv[1]
    if cmd == "messages":
        for m in mails(argv[2]):
            fields = [str(m["subject"] or "")]
            for part in m.iter_attachments():
                data = part.get_payload(decode=True) or b""
                fields.append("%s=%s" % (part.get_filename(), hashlib.sha256(data).hexdigest()))
            print("\t".join(fields))
    elif cmd == "body":
        for m in mails(argv[2]):
            sys.stdout.write(m.get_body(preferencelist=("plain",)).get_content())
    elif cmd == "headers":
        for m in mails(argv[2]):
            print("\t".join(str(m[h] or "") for h in ("from", "to", "cc", "subject")))
    elif cmd == "compose":
        out, sender, to, subject = argv[2:6]
        m = EmailMessage()
        m["From"] = sender
        m["To"] = to
        m["Subject"] = subject
        m.set_content("A mail of the tests.\n")
        for spec in argv[6:]:
            name, path = spec.split("=", 1)
            with open(path, "rb") as f:
                m.add_attachment(f.read(), maintype="application", subtype="octet-stream", filename=name)
        with open(out, "wb") as f:
            f.write(m.as_bytes(policy=email.policy.SMTP))
    elif cmd == "sha256":
        with open(argv[2], "rb") as f:
            print(hashlib.sha256(f.read()).hexdigest())
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)
