# A throw-away MariaDB server living in one folder, on 127.0.0.1 only.
# Sourced by scripts/test-server and scripts/sandbox. Layout of the folder:
#   data/  the data directory      tmp/  the server's temporary files      port      the TCP port
#   password  the account's password (mode 0600)   mysqld.pid, mysqld.sock, error.log

MARIADB_ACCOUNT=${MARIADB_ACCOUNT:-orvandel}

_find_bin() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    for d in /usr/sbin /usr/bin /usr/libexec; do
      [[ -x "$d/$name" ]] && { echo "$d/$name"; return 0; }
    done
  done
  return 1
}

# Ports in LISTEN state, from /proc (no extra tools needed).
_listening_ports() {
  awk 'NR > 1 && $4 == "0A" { split($2, a, ":"); print strtonum("0x" a[2]) }' /proc/net/tcp /proc/net/tcp6 2>/dev/null | sort -un
}

_free_port() {
  local start=$1 p used
  used=$(_listening_ports)
  for ((p = start; p < start + 2000; p++)); do
    grep -qx "$p" <<<"$used" || { echo "$p"; return 0; }
  done
  return 1
}

_instance_pid_alive() {
  local dir=$1 pid
  [[ -f "$dir/mysqld.pid" ]] || return 1
  pid=$(cat "$dir/mysqld.pid" 2>/dev/null) || return 1
  [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null
}

_instance_client() {
  local dir=$1; shift
  "$(_find_bin mariadb mysql)" --no-defaults --protocol=socket --socket="$dir/mysqld.sock" -u "$(id -un)" "$@"
}

# Answers only for this folder's own server: a ping alone also succeeds against another server that
# took the port and refuses our account.
instance_ping() {
  local dir=$1
  [[ -f "$dir/port" && -f "$dir/password" ]] || return 1
  _instance_pid_alive "$dir" || return 1
  MYSQL_PWD=$(cat "$dir/password") "$(_find_bin mariadb mysql)" --no-defaults \
    --protocol=tcp -h 127.0.0.1 -P "$(cat "$dir/port")" -u "$MARIADB_ACCOUNT" -e 'SELECT 1' >/dev/null 2>&1
}

instance_start() {
  local dir=$1 port_from=${2:-23306}
  mkdir -p "$dir"
  if _instance_pid_alive "$dir" && instance_ping "$dir"; then
    return 0
  fi
  # Leftovers of a crash: a dead pid file or socket must not stop the next start.
  if _instance_pid_alive "$dir"; then
    kill "$(cat "$dir/mysqld.pid")" 2>/dev/null || true
    sleep 1
  fi
  rm -f "$dir/mysqld.pid" "$dir/mysqld.sock" "$dir/mysqld.sock.lock"

  local fresh=0
  if [[ ! -f "$dir/data/.initialised" ]]; then
    rm -rf "$dir/data"
    mkdir -p "$dir/data"
    "$(_find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$dir/data" \
      --user="$(id -un)" --auth-root-authentication-method=socket --skip-test-db \
      >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; return 1; }
    touch "$dir/data/.initialised"
    fresh=1
  fi
  if [[ ! -s "$dir/password" ]]; then
    (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/password")
    fresh=1
  fi

  # Another server may take the free port between the check and the bind: then the next one.
  # The server's temporary files stay in its folder, not in the machine's shared /tmp.
  mkdir -p "$dir/tmp"
  local port attempt i server
  port=$port_from
  for ((attempt = 0; attempt < 5; attempt++)); do
    port=$(_free_port "$port")
    echo "$port" >"$dir/port"
    : >"$dir/error.log"
    "$(_find_bin mariadbd mysqld)" --no-defaults --datadir="$dir/data" --user="$(id -un)" \
      --bind-address=127.0.0.1 --port="$port" --socket="$dir/mysqld.sock" \
      --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" --tmpdir="$dir/tmp" \
      --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
      --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
      --max-allowed-packet=256M --local-infile=1 --event-scheduler=ON \
      >/dev/null 2>&1 &
    server=$!
    for ((i = 0; i < 300; i++)); do
      [[ -S "$dir/mysqld.sock" ]] && _instance_client "$dir" -e 'SELECT 1' >/dev/null 2>&1 && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "Address already in use" "$dir/error.log" 2>/dev/null || break
    wait "$server" 2>/dev/null || true
    rm -f "$dir/mysqld.pid" "$dir/mysqld.sock" "$dir/mysqld.sock.lock"
    port=$((port + 1))
  done
  if ! _instance_client "$dir" -e 'SELECT 1' >/dev/null 2>&1; then
    echo "MariaDB did not start; see $dir/error.log:" >&2
    tail -n 20 "$dir/error.log" >&2
    return 1
  fi
  local pw
  pw=$(cat "$dir/password")
  _instance_client "$dir" <<SQL
CREATE USER IF NOT EXISTS '$MARIADB_ACCOUNT'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER IF NOT EXISTS '$MARIADB_ACCOUNT'@'localhost' IDENTIFIED BY '$pw';
ALTER USER '$MARIADB_ACCOUNT'@'127.0.0.1' IDENTIFIED BY '$pw';
ALTER USER '$MARIADB_ACCOUNT'@'localhost' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON *.* TO '$MARIADB_ACCOUNT'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$MARIADB_ACCOUNT'@'localhost' WITH GRANT OPTION;
SQL
  instance_ping "$dir"
}

instance_stop() {
  local dir=$1 pid i
  _instance_pid_alive "$dir" || { rm -f "$dir/mysqld.pid" "$dir/mysqld.sock"; return 0; }
  pid=$(cat "$dir/mysqld.pid")
  kill "$pid" 2>/dev/null || true
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/mysqld.pid" "$dir/mysqld.sock"
}

# Prints shell assignments of the connection details under the given prefix.
instance_env() {
  local dir=$1 prefix=$2
  [[ -f "$dir/port" && -f "$dir/password" ]] || { echo "no server in $dir" >&2; return 1; }
  printf 'export %s_HOST=127.0.0.1\n' "$prefix"
  printf 'export %s_PORT=%s\n' "$prefix" "$(cat "$dir/port")"
  printf 'export %s_USER=%s\n' "$prefix" "$MARIADB_ACCOUNT"
  printf 'export %s_PASSWORD=%s\n' "$prefix" "$(cat "$dir/password")"
}
