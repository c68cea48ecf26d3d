# Sourced by the window tests. picture_matches WINDOW_PNG EXPECTED_PNG SCRATCH_DIR: true when
# the window shows the expected picture at its left edge, below the menu bar (the offset is
# searched, as the menu bar's height depends on the desktop's font). The window shows 5-6-5
# pixels widened by the X server, the runner's picture widens them by shifting: a few levels
# of difference a component are the same colour.
#
# The offset found is kept in picture_y: the menu bar keeps its height for the session, so
# later calls look there only, one comparison instead of one an offset (a session that waits
# for a picture compares many screenshots, and a loaded machine makes each one slow).
picture_matches() {
  local size w h y differ
  size=$(identify -format '%wx%h' "$2")
  w=${size%x*} h=${size#*x}
  for y in ${picture_y:-$(seq 0 60)}; do
    differ=$(compare -metric AE -fuzz 4% "$1[${w}x${h}+0+${y}]" "$2" null: 2>&1 || true)
    if [ "$differ" = 0 ]; then
      picture_y=$y
      return 0
    fi
  done
  return 1
}
