#!/usr/bin/env bash
# Whole-process timings of quorvane-cli on the generated large facility (2,000 sources,
# 10,000 streams, 1.2 M rates), each paired with the literal statements run by the sqlite3
# shell on a copy of the same runbase: A and B run in turn, the ratio is taken pair by pair
# and the median of the pairs is printed (figures as ratios measured in one run).
#
#   bash bench/cli_bench.sh [BUILD_DIR] [RUNS]      (default build/test, 5 runs)
#
# Needs GNU time (/usr/bin/time) and the sqlite3 shell. Build first:
#   cmake --build BUILD_DIR --target quorvane-cli clibench_setup
set -euo pipefail

build=${1:-build/test}
runs=${2:-5}
cli=$(realpath "$build/src/app/quorvane-cli")
setup=$(realpath "$build/bench/clibench_setup")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
db=$home/ovk_Databases
mkdir -p "$db" "$home/.config/Tarnwell/Quorvane"
printf '[PREFERENCES]\nDATABASEDIR=%s\n' "$db" >"$home/.config/Tarnwell/Quorvane/QUORVANE.INI"
export HOME=$home XDG_CONFIG_HOME=$home/.config
period=2024-12
year=2024

"$setup" facility "$work/fresh.s3db"
cp "$work/fresh.s3db" "$db/big.s3db"
size() { stat -c %s "$1"; }
fresh_size=$(size "$work/fresh.s3db")

# One timed run: wall seconds, peak RSS in MB; fails loudly when the command fails.
timed() {
    if ! /usr/bin/time -f '%e %M' -o "$work/t" "$@" >"$work/out" 2>"$work/err"; then
        echo "failed: $* ($(cat "$work/err"))" >&2
        exit 1
    fi
    awk '{printf "%s %.0f\n", $1, $2 / 1024}' "$work/t" >"$work/t2"
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# pair NAME PREPARE_A A... -- B...: runs A and B in turn; PREPARE_A (a shell text, not
# timed) runs before each A.
pair() {
    local name=$1 prep=$2
    shift 2
    local a=() b=()
    while [ "$1" != "--" ]; do a+=("$1"); shift; done
    shift
    b=("$@")
    : >"$work/ta"; : >"$work/tb"; : >"$work/tr"; : >"$work/ma"
    for _ in $(seq "$runs"); do
        eval "$prep"
        timed "${a[@]}"
        read -r ta ma <"$work/t2"
        if [ ${#b[@]} -gt 0 ]; then
            timed "${b[@]}"
            read -r tb _ <"$work/t2"
            echo "$tb" >>"$work/tb"
            awk -v a="$ta" -v b="$tb" 'BEGIN {print b / a}' >>"$work/tr"
        fi
        echo "$ta" >>"$work/ta"
        echo "$ma" >>"$work/ma"
    done
    local mb="-" mr="-"
    if [ ${#b[@]} -gt 0 ]; then
        mb=$(median <"$work/tb")
        mr=$(median <"$work/tr")
    fi
    printf '%-52s %8s s %8s s %8s x %6s MB\n' "$name" "$(median <"$work/ta")" "$mb" "$mr" "$(sort -g "$work/ma" | tail -1)"
}

# The runbase opened once by the command line (indexes, journal), then a copy for the
# literal statements.
"$cli" check --runbase big --period $period >/dev/null 2>&1 || true
opened_size=$(size "$db/big.s3db")
cp "$db/big.s3db" "$work/literal.s3db"
for m in permit period annual; do "$setup" literal-aggregate $m ${year}-12-31 >"$work/lit_$m.sql"; done
"$setup" literal-period $year >"$work/lit_period.sql"

printf '%-52s %10s %10s %10s %9s\n' "item ($runs runs, medians)" quorvane-cli literal ratio "peak RSS"
for m in permit period annual; do
    "$cli" aggregate --runbase big --period $period --scenario 0 --mode $m >/dev/null  # snapshot current
    pair "aggregate $m --csv (snapshot current)" : \
        "$cli" aggregate --runbase big --period $period --scenario 0 --mode $m --csv "$work/a.csv" --replace \
        -- sh -c "sqlite3 '$work/literal.s3db' <'$work/lit_$m.sql' >'$work/literal.csv'"
done
after_size=$(size "$db/big.s3db")
for m in permit period annual; do
    pair "aggregate $m --csv after a new rate by sqlite3" \
        "sqlite3 '$db/big.s3db' \"insert into premhist (detrecord, pinterval, period, emrate) values (7, 1, '${year}-12-31', 0.5)\"" \
        "$cli" aggregate --runbase big --period $period --scenario 0 --mode $m --csv "$work/a.csv" --replace \
        -- sh -c "sqlite3 '$work/literal.s3db' <'$work/lit_$m.sql' >'$work/literal.csv'"
done
pair "report process_emissions --csv" : \
    "$cli" report process_emissions --runbase big --period $period --scenario 0 --csv "$work/p.csv" --replace \
    -- sh -c "sqlite3 '$work/literal.s3db' <'$work/lit_period.sql' >'$work/literal.csv'"
# The page and workbook exports are written as the report is laid out: no literal twin.
for f in pdf xlsx; do
    pair "report production_data --$f" : \
        "$cli" report production_data --runbase big --period $period --scenario 0 --$f "$work/pd.$f" --replace --
done
pair "check" : "$cli" check --runbase big --period $period \
    -- sqlite3 "$work/literal.s3db" "pragma integrity_check"
pair "check --full" : "$cli" check --runbase big --period $period --full \
    -- sqlite3 "$work/literal.s3db" "pragma integrity_check"
pair "calc --scenario 0 (10,000 streams), never opened before" "cp '$work/fresh.s3db' '$db/big.s3db'" \
    "$cli" calc --runbase big --period $period --scenario 0 --
printf '\nrunbase size: generated %d MB, after the first open %d MB (%.2fx), after aggregating %d MB (%.2fx generated, %.2fx opened)\n' \
    $((fresh_size / 1048576)) $((opened_size / 1048576)) "$(awk -v a=$opened_size -v b=$fresh_size 'BEGIN {print a / b}')" \
    $((after_size / 1048576)) "$(awk -v a=$after_size -v b=$fresh_size 'BEGIN {print a / b}')" \
    "$(awk -v a=$after_size -v b=$opened_size 'BEGIN {print a / b}')"
