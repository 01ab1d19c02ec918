#!/usr/bin/env bash
# Starts and stops the private Postfix and Dovecot of the mail tests in a scratch folder.
#   mailservers.sh start <folder>   makes a test CA and the servers' certificate (for "localhost"),
#                                   a second CA that signed nothing of theirs, the configuration
#                                   from the files beside this script on free loopback ports, and
#                                   starts both servers; writes <folder>/servers.env (the ports, the
#                                   user, the password, the CA files, the Maildir).
#   mailservers.sh stop <folder>    stops both; the folder stays for the caller to remove.
# Postfix's master process must start as root (it hands its services to the postfix user), so
# does Dovecot with this configuration: as another user, start exits 77 and the tests skip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:?start or stop}
dir=$(cd "${2:?scratch folder}" && pwd)

stop_servers() {
  # Both masters end their services on SIGTERM; the scratch servers hold nothing to be kept.
  local pids=()
  for pidfile in "$dir/postfix/queue/pid/master.pid" "$dir/dovecot/run/master.pid"; do
    [ -f "$pidfile" ] || continue
    pid=$(tr -d ' \n' <"$pidfile")
    kill -TERM "$pid" 2>/dev/null && pids+=("$pid")
  done
  # Wait until both are gone, so that the folder can be removed.
  for pid in "${pids[@]}"; do
    for _ in $(seq 1 200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  done
}

if [ "$cmd" = stop ]; then
  stop_servers
  exit 0
fi
[ "$cmd" = start ] || { echo "unknown command $cmd" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "the mail servers start only as root" >&2; exit 77; }
for tool in postfix dovecot openssl python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done

# The scratch folder is traversed by the servers' own users.
chmod 0755 "$dir"
mkdir -p "$dir/certs" "$dir/postfix/etc" "$dir/postfix/queue" "$dir/postfix/data" "$dir/dovecot/run" \
  "$dir/dovecot/state" "$dir/mail"

# Certificates: a CA, the servers' certificate for localhost signed by it, and a CA nobody uses.
(
  cd "$dir/certs"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.crt -days 2 -subj "/CN=Orbenta test CA" 2>/dev/null
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other-ca.key -out other-ca.crt -days 2 \
    -subj "/CN=Orbenta other CA" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
  openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 \
    -extfile server.ext 2>/dev/null
  chmod 0644 ca.crt other-ca.crt server.crt
  chmod 0600 ca.key other-ca.key server.key
)

# Four free loopback ports (asked of the kernel, then handed to the servers). Another process may
# take one of them before a server binds it, so a start that finds a port taken is tried again on
# other ports.
pick_ports() {
  read -r smtp_port smtps_port pop3_port pop3s_port < <(python3 - <<'PY'
import socket
socks = [socket.socket() for _ in range(4)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
for s in socks:
    s.close()
PY
)
}

uid=$(id -u nobody)
gid=$(id -g nobody)
user=anna
password="p4ss-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
fill() {
  sed -e "s|@DIR@|$dir|g" -e "s|@SMTP_PORT@|$smtp_port|g" -e "s|@SMTPS_PORT@|$smtps_port|g" \
    -e "s|@POP3_PORT@|$pop3_port|g" -e "s|@POP3S_PORT@|$pop3s_port|g" -e "s|@UID@|$uid|g" -e "s|@GID@|$gid|g" "$1"
}
printf '%s:{PLAIN}%s:%s:%s::%s/mail::\n' "$user" "$password" "$uid" "$gid" "$dir" >"$dir/dovecot/users"
chmod 0640 "$dir/dovecot/users"
chgrp dovecot "$dir/dovecot/users"
mkdir -p "$dir/mail/box/cur" "$dir/mail/box/new" "$dir/mail/box/tmp"
chown -R "$uid:$gid" "$dir/mail"
chmod 0700 "$dir/mail"
chown postfix "$dir/postfix/data"

# Both servers on the picked ports; fails with their errors on standard error.
start_servers() {
  fill "$here/main.cf.in" >"$dir/postfix/etc/main.cf"
  fill "$here/master.cf.in" >"$dir/postfix/etc/master.cf"
  fill "$here/dovecot.conf.in" >"$dir/dovecot/dovecot.conf"
  dovecot -c "$dir/dovecot/dovecot.conf" </dev/null >/dev/null 2>"$dir/dovecot/start.err" || {
    cat "$dir/dovecot/start.err" >&2
    return 1
  }
  postfix -c "$dir/postfix/etc" start </dev/null >/dev/null 2>"$dir/postfix/start.err" || {
    cat "$dir/postfix/start.err" >&2
    tail -5 "$dir/postfix/maillog" >&2 || true
    return 1
  }
  # Ready when every port answers.
  for port in "$smtp_port" "$smtps_port" "$pop3_port" "$pop3s_port"; do
    for i in $(seq 1 200); do
      if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])), 1).close()" \
          "$port" 2>/dev/null; then
        break
      fi
      [ "$i" -lt 200 ] || { echo "port $port does not answer" >&2; return 1; }
      sleep 0.05
    done
  done
}

for attempt in 1 2 3 4 5; do
  pick_ports
  if start_servers 2>"$dir/start.err"; then break; fi
  stop_servers
  rm -f "$dir/postfix/queue/pid/master.pid" "$dir/dovecot/run/master.pid"
  if [ "$attempt" -eq 5 ] || ! grep -q "Address already in use" "$dir/start.err"; then
    cat "$dir/start.err" >&2
    exit 1
  fi
done

cat >"$dir/servers.env" <<ENV
SMTP_PORT=$smtp_port
SMTPS_PORT=$smtps_port
POP3_PORT=$pop3_port
POP3S_PORT=$pop3s_port
USER=$user
PASSWORD=$password
CA_FILE=$dir/certs/ca.crt
OTHER_CA_FILE=$dir/certs/other-ca.crt
MAILDIR=$dir/mail/box
MAILLOG=$dir/postfix/maillog
ENV
