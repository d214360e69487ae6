# Sourced by run-tests and run-benchmarks (with ROOT set to the checkout): a private
# sandbox for HOME and the XDG folders, and the peers every run shares, bound to 127.0.0.1
# and private folders and stopped on exit.
export QT_QPA_PLATFORM=offscreen
export HALCYRA_TEST_ROOT=$ROOT
# Read only by sanitizer builds.
export TSAN_OPTIONS="suppressions=$ROOT/tests/tsan.supp ${TSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp ${LSAN_OPTIONS:-}"
# A finding fails the test instead of only being printed.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1 ${UBSAN_OPTIONS:-}"
# Tests never touch the user's own folders, and their temporary files go with the sandbox,
# also those of a test killed at its time-out.
SANDBOX=$(mktemp -d /tmp/halcyra-test.XXXXXX)
PEERS=()
# Processes of the run that outlived it: every child of a test carries the sandbox in its
# environment. Read without starting processes, which would carry it too.
leftovers() {
  local environ pid entry
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$$" ] && continue
    while IFS= read -r -d '' entry; do
      [ "$entry" = "XDG_RUNTIME_DIR=$SANDBOX/run" ] && { echo "$pid"; break; }
    done 2>/dev/null <"$environ" || true
  done
}
cleanup() {
  for pid in "${PEERS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PEERS[@]}"; do wait "$pid" 2>/dev/null || true; done
  local left
  left=$(leftovers)
  left=$(for pid in $left; do [ -d "/proc/$pid" ] && echo "$pid"; done)
  if [ -n "$left" ]; then
    echo "test-env: processes left running by the tests, now ended:" >&2
    ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" >&2 || true
    kill -9 $left 2>/dev/null || true
  fi
  rm -rf "$SANDBOX"
}
trap cleanup EXIT
export HOME=$SANDBOX/home XDG_CONFIG_HOME=$SANDBOX/config XDG_CACHE_HOME=$SANDBOX/cache \
  XDG_STATE_HOME=$SANDBOX/state XDG_RUNTIME_DIR=$SANDBOX/run TMPDIR=$SANDBOX/tmp
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Temporary folders stand where /tmp's would: a server that drops its privileges (Icecast
# runs as nobody) still reaches the folder its test made for it.
chmod 711 "$SANDBOX" && chmod 1777 "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS http_proxy https_proxy all_proxy \
  HTTP_PROXY HTTPS_PROXY ALL_PROXY no_proxy NO_PROXY

# A real, paced audio server: PulseAudio with a null sink, reached by ALSA's default device
# through its pulse plugin. Tests add null sinks of their own (tests/support/audio_server.h).
# ALSA reads only our file, not the system's dozens of devices: PortAudio's start opens each
# of them, every open loads ALSA's plugins anew, and under the thread sanitizer each load
# rescans every library in the process, which stretched a start to tens of seconds on a
# loaded machine.
# Without rewinds an idle null sink does not render seconds of silence ahead, which a new
# stream would otherwise have to wait behind. PulseAudio 16 aborts now and then when a
# client that shared memfd blocks with a recording monitor disconnects, so no memfd.
mkdir -p "$XDG_CONFIG_HOME/pulse"
echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"
export ALSA_CONFIG_PATH=$SANDBOX/asound.conf
printf 'pcm.!default {\n  type pulse\n}\nctl.!default {\n  type pulse\n}\n' >"$ALSA_CONFIG_PATH"
pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --enable-memfd=no \
  --log-target="file:$SANDBOX/pulseaudio.log" \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=halcyra norewinds=1" </dev/null >/dev/null 2>&1 &
PEERS+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { cat "$SANDBOX/pulseaudio.log" >&2; echo "PulseAudio did not start" >&2; exit 1; }

