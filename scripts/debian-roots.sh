#!/bin/bash
# Runs the README's test command (scripts/test.sh) in fresh minimal roots of Debian releases, as a
# new user on a bare machine would: scripts/debian-roots.sh [RELEASE...] (default: bookworm trixie),
# as root. Each root is made with mmdebstrap (variant minbase) from the Debian mirror that this
# machine's apt uses, and the packages of deps/*.txt are installed in it by scripts/install-deps.sh.
# It is kept in QUORVANE_ROOTS_CACHE (default /var/cache/quorvane-roots) under a hash of the package
# lists and of the steps that install them, so it is made again whenever they change. Each run
# works on a throw-away layer over it, with a copy of this checkout as it stands (uncommitted
# changes included), in namespaces of its own: its mounts, its processes and its network
# (loopback alone) all end with it, so several runs can use a root at once. QUORVANE_HALVES
# (default release), QUORVANE_JOBS and CXX pass on to scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
releases=("$@")
[ ${#releases[@]} -gt 0 ] || releases=(bookworm trixie)
cache=${QUORVANE_ROOTS_CACHE:-/var/cache/quorvane-roots}
halves=${QUORVANE_HALVES:-release}
jobs=${QUORVANE_JOBS:-$(nproc)}

if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/debian-roots.sh makes and mounts roots: run it as root." >&2
    exit 1
fi
bash "$root/scripts/install-deps.sh" "$root/deps/roots.txt"

# The mirrors of this machine's apt: Debian's archive and its security archive.
mirror_of() {
    apt-get indextargets --format '$(CODENAME) $(REPO_URI)' 'Origin: Debian' |
        awk -v security="$1" '($1 ~ /-security$/) == security { print $2; exit }'
}
archive=$(mirror_of 0)
security=$(mirror_of 1)
if [ -z "$archive" ] || [ -z "$security" ]; then
    echo "This machine's apt names no Debian archive and security archive to make roots from." >&2
    exit 1
fi

# Runs a command as root inside a root, with /proc, /dev, /dev/shm and a /tmp of its own mounted in
# a mount namespace that ends with it, as the init of a process namespace (whatever it leaves
# running ends with it), in the network namespace given: host or loopback.
in_root() {
    local dir=$1 network=$2
    shift 2
    local flags=(--mount --propagation private --pid --fork --kill-child)
    [ "$network" = loopback ] && flags+=(--net)
    unshare "${flags[@]}" bash -euo pipefail -c '
        dir=$1 network=$2
        shift 2
        [ "$network" = host ] || ip link set lo up
        mount -t proc proc "$dir/proc"
        mount -t tmpfs -o mode=755,nosuid dev "$dir/dev"
        for node in null zero full random urandom tty; do
            touch "$dir/dev/$node"
            mount --bind "/dev/$node" "$dir/dev/$node"
        done
        ln -s /proc/self/fd "$dir/dev/fd"
        ln -s /proc/self/fd/0 "$dir/dev/stdin"
        ln -s /proc/self/fd/1 "$dir/dev/stdout"
        ln -s /proc/self/fd/2 "$dir/dev/stderr"
        mkdir "$dir/dev/pts" "$dir/dev/shm"
        mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/dev/pts"
        ln -s pts/ptmx "$dir/dev/ptmx"
        mount -t tmpfs -o mode=1777,nosuid,nodev shm "$dir/dev/shm"
        mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$dir/tmp"
        exec chroot "$dir" env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
    ' in-root "$dir" "$network" "$@"
}

# Makes the root of a release with the project's packages, unless one for the same lists is kept.
make_root() {
    local release=$1 made=$cache/$release-$key
    # A root is moved into place only once it is whole.
    [ -d "$made" ] && return 0
    echo "== Make a minimal $release root from $archive"
    rm -rf "$cache/$release"-* "$made.new"
    mkdir -p "$made.new"
    mmdebstrap --quiet --variant=minbase "$release" "$made.new/root" \
        "deb $archive $release main" "deb $archive $release-updates main" \
        "deb $security $release-security main"
    cp /etc/resolv.conf "$made.new/root/etc/resolv.conf"
    cp -r "$root/deps" "$root/scripts" "$made.new/root/root/"
    in_root "$made.new/root" host bash /root/scripts/install-deps.sh
    rm -rf "$made.new/root/root/deps" "$made.new/root/root/scripts"
    mv "$made.new/root" "$made"
    rm -rf "$made.new"
}

# A kept root serves as long as the package lists, their installer and the recipe above stay.
key=$( (
    cat "$root"/deps/*.txt "$root/scripts/install-deps.sh"
    declare -f in_root make_root
) | sha256sum | cut -c1-16)

# Copies this checkout, as it stands, into a root: its history, and its files with their changes.
copy_checkout() {
    local into=$1
    git clone -q --no-hardlinks --no-checkout "$root" "$into"
    git -C "$root" ls-files -co --exclude-standard -z --deduplicate |
        while IFS= read -r -d '' file; do
            # A file deleted from the work tree stays deleted.
            if [ -e "$root/$file" ]; then printf '%s\0' "$file"; fi
        done | tar -C "$root" --null -T - -cf - | tar -C "$into" -xf -
    git -C "$into" reset -q
}

# Runs the test command in a throw-away layer over the release's root.
test_in_root() {
    local release=$1 status=0
    local layer
    layer=$(mktemp -d "$cache/$release-run.XXXXXX")
    mkdir "$layer/upper" "$layer/work" "$layer/root"
    # The layer is mounted in a namespace of its own, so it goes with the run however that ends.
    unshare --mount --propagation private bash -euo pipefail -c '
        lower=$1 layer=$2
        shift 2
        mount -t overlay overlay \
            -o "lowerdir=$lower,upperdir=$layer/upper,workdir=$layer/work" "$layer/root"
        "$@"
    ' layer "$cache/$release-$key" "$layer" run_checkout_tests "$layer/root" || status=$?
    rm -rf "$layer"
    return "$status"
}

run_checkout_tests() {
    local dir=$1
    copy_checkout "$dir/root/quorvane"
    in_root "$dir" loopback env QUORVANE_HALVES="$halves" QUORVANE_JOBS="$jobs" ${CXX:+CXX="$CXX"} \
        bash -c 'cd /root/quorvane && bash scripts/test.sh'
}
export -f in_root copy_checkout run_checkout_tests
export root halves jobs

# Holds the release's lock on $lock shared while its root is in use, as each run works on a layer of
# its own, and alone while a root is made, which removes the others. A root is made by one run at a
# time; the others wait for it on a second lock, without holding the first.
use_root() {
    local release=$1
    local made=$cache/$release-$key making
    flock --shared "$lock"
    [ -d "$made" ] && return 0
    flock --unlock "$lock"
    exec {making}>"$cache/$release.making.lock"
    flock "$making"
    if [ ! -d "$made" ]; then
        flock --exclusive "$lock"
        make_root "$release"
    fi
    flock --shared "$lock"
    exec {making}>&-
}

mkdir -p "$cache"
status=0
for release in "${releases[@]}"; do
    exec {lock}>"$cache/$release.lock"
    use_root "$release"
    echo "== $release root: $(chroot "$cache/$release-$key" dpkg-query -W | wc -l) packages"
    test_in_root "$release" || status=1
    exec {lock}>&-
done
exit "$status"
