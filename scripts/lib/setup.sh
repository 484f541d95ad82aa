# Sourced by the scripts in scripts/ and by bench/run: installs the packages a script needs, then
# configures and builds into the folder given.

DIRWEIGHT_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Debian packages by purpose. Building and running the programs needs the first list only (the
# fonts give the window its Arial look); scripts/test, scripts/package and the rest ask for more.
DIRWEIGHT_PACKAGES_RUN=(cmake make g++ gzip qt6-base-dev qt6-base-dev-tools libgl-dev libvulkan-dev fonts-liberation2)
# A virtual X server and what drives it: the end-to-end test and scripts/screenshot (qt6ct gives
# them the dark theme).
DIRWEIGHT_PACKAGES_X=(libx11-dev xvfb xauth x11-utils xdotool imagemagick qt6ct)
# Building the Debian package and checking it.
DIRWEIGHT_PACKAGES_PACKAGE=(dpkg-dev file lintian appstream desktop-file-utils man-db)
# The other disk-usage tools whose exports the tests read ours back with.
DIRWEIGHT_PACKAGES_PEERS=(ncdu gdu)
# Other disk-usage tools to compare with, and the scripts that make the trees and time the runs.
DIRWEIGHT_PACKAGES_BENCH=("${DIRWEIGHT_PACKAGES_PEERS[@]}" python3)

# dirweight_install_packages [x] [package] [peers] [bench]: installs what is missing of the packages that
# building and running need, and of the groups named.
dirweight_install_packages() {
    local wanted=("${DIRWEIGHT_PACKAGES_RUN[@]}") group
    for group in "$@"; do
        local -n list="DIRWEIGHT_PACKAGES_${group^^}"
        wanted+=("${list[@]}")
        unset -n list
    done
    local missing=()
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing packages: ${missing[*]} (run as root or install sudo)" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq >&2 &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# dirweight_build BUILD_DIR BUILD_TYPE [extra cmake arguments...]
dirweight_build() {
    local dir="$1" type="$2"
    shift 2
    cmake -S "$DIRWEIGHT_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >&2 &&
        cmake --build "$dir" --parallel "$(nproc)" >&2
}
