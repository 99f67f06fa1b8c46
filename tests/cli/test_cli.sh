#!/usr/bin/env bash
# End-to-end tests of vekora-cli: exit statuses, report on standard output,
# messages on standard error. Each case is a function case_<name> that runs
# in a fresh folder of its own and makes every file it needs; ctest runs one
# case per entry (cli.<name>):
#   test_cli.sh CLI EXAMPLES CASE
#   test_cli.sh --list            the cases, one per line
set -u
passed=0
failed=0

check() { # name, condition
    if eval "$2"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $1"
        echo "  stdout: $(head -c 400 "$tmp/out")"
        echo "  stderr: $(head -c 400 "$tmp/err")"
    fi
}
run() { "$cli" "$@" >"$tmp/out" 2>"$tmp/err"; echo $?; }

# Inputs made from the example study.
plain() { grep -v '^IMAGE=' "$examples/study.vek" >"$tmp/plain.vek"; } # no photographs
comma() { plain && sed 's/\./,/g' "$tmp/plain.vek" >"$tmp/comma.vek"; } # decimal commas
photographs() { cp "$examples/targets.vek" "$examples"/fish*.jpg "$tmp/"; } # a study folder of its own
noimage3() { sed '/^IMAGE=fish03.jpg$/d' "$examples/study.vek" >"$tmp/noimage3.vek"; } # specimen 3 names none

# The size of a PNG file, "WxH", from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

case_info() {
    rc=$(run info "$examples/study.vek")
    check "info exits 0" '[ "$rc" = 0 ]'
    check "info prints the report" 'grep -qx "There are 12 specimens" "$tmp/out"'
    check "info prints the load lines first" '[ "$(head -n 1 "$tmp/out")" = "Load data file: $examples/study.vek" ]'
    check "info writes nothing on stderr" '[ ! -s "$tmp/err" ]'
}

case_quiet() {
    rc=$(run -q info "$examples/study.vek")
    check "quiet prints nothing" '[ "$rc" = 0 ] && [ ! -s "$tmp/out" ]'
}

case_missing_file() {
    rc=$(run info "$tmp/missing.vek")
    check "a missing file exits 1 with a message" '[ "$rc" = 1 ] && grep -q "^Cannot open file" "$tmp/err"'
}

case_one_specimen() {
    printf 'LM=3\n1 2\n3 4\n5 6\n' >"$tmp/one.vek"
    rc=$(run info "$tmp/one.vek")
    check "one specimen exits 1" '[ "$rc" = 1 ] && grep -qx "Need at least two specimens" "$tmp/err"'
}

case_comma_on_period_file() {
    rc=$(run --decimal , info "$examples/study.vek")
    check "comma decimal on a period file" '[ "$rc" = 1 ] && grep -qx "Bad decimal character in coordinates?" "$tmp/err"'
}

case_comma_file() {
    comma
    rc=$(run --decimal , info "$tmp/comma.vek")
    check "comma decimal file" '[ "$rc" = 0 ] && grep -qx "There are 12 specimens" "$tmp/out"'
}

case_upper_case_extension() {
    plain
    cp "$tmp/plain.vek" "$tmp/UPPER.VEK"
    rc=$(run info "$tmp/UPPER.VEK")
    check "upper-case extension" '[ "$rc" = 0 ]'
}

case_usage_errors() {
    rc=$(run info)
    check "missing operand is a usage error" '[ "$rc" = 2 ] && grep -q "Try" "$tmp/err"'
    rc=$(run --bogus info "$examples/study.vek")
    check "unknown option is a usage error" '[ "$rc" = 2 ]'
    rc=$(run --decimal x info "$examples/study.vek")
    check "bad decimal is a usage error" '[ "$rc" = 2 ]'
    rc=$(run consensus "$examples/study.vek")
    check "consensus without -o is a usage error" '[ "$rc" = 2 ]'
    rc=$(run --image-type xyz consensus "$examples/study.vek" -o "$tmp/x")
    check "an image type the writer lacks is a usage error" '[ "$rc" = 2 ]'
    rc=$(run --image-type png.jpg consensus "$examples/study.vek" -o "$tmp/dots")
    check "an image type with a dot is a usage error" '[ "$rc" = 2 ]'
    rc=$(run check "$examples/study.vek")
    check "check without -o is a usage error" '[ "$rc" = 2 ] && grep -q "check needs an output folder" "$tmp/err"'
    rc=$(run check "$examples/study.vek" "$examples/target.vek" -o "$tmp/c2")
    check "check takes one landmark file" '[ "$rc" = 2 ] && [ ! -e "$tmp/c2" ]'
}

case_version_and_help() {
    rc=$(run --version)
    check "version" '[ "$rc" = 0 ] && grep -qx "Vekora ver. 2.06" "$tmp/out"'
    rc=$(run --help)
    check "help" '[ "$rc" = 0 ] && grep -q "vekora-cli \[OPTIONS\] info DATA" "$tmp/out"'
}

case_settings_written() {
    comma
    rc=$(run --settings "$tmp/s/Vekora.ini" --decimal , info "$tmp/comma.vek")
    check "settings file written" '[ "$rc" = 0 ] && grep -qx "DecimalChar=," "$tmp/s/Vekora.ini" && grep -q "^\[PlotConsensusOp\]" "$tmp/s/Vekora.ini"'
}

case_consensus() {
    rc=$(run consensus "$examples/study.vek" -o "$tmp/cons")
    check "consensus exits 0" '[ "$rc" = 0 ]'
    check "consensus writes its files" '[ -s "$tmp/cons/report.txt" ] && [ -s "$tmp/cons/consensus.vek" ] && [ -s "$tmp/cons/aligned.vek" ] && [ -s "$tmp/cons/aligned.qmx" ]'
    check "report.txt holds the header and the report" '[ "$(sed -n 3p "$tmp/cons/report.txt")" = "$(printf "%074d" 0 | tr 0 -)" ] && grep -qx "There are 12 specimens" "$tmp/cons/report.txt" && grep -qx "..... GPS ....." "$tmp/cons/report.txt"'
    check "report.txt holds what was printed" '[ "$(tail -n +4 "$tmp/cons/report.txt")" = "$(cat "$tmp/out")" ]'
    check "consensus names its data" 'grep -q "^ID=Consensus (Data=" "$tmp/cons/consensus.vek"'
    check "consensus unwarps and averages the photographs" 'ls "$tmp/cons" | grep -c "^unw[0-9][0-9]\.PNG$" | grep -qx 12 && [ "$(head -c 4 "$tmp/cons/average.png" | od -An -c | tr -d " ")" = "211PNG" ]'
    check "the report logs the image steps" 'grep -qx "..... Unwarping ....." "$tmp/out" && grep -q "^Completed averaging at: " "$tmp/out"'
    check "aligned.vek reads back" '"$cli" -q info "$tmp/cons/aligned.vek" && "$cli" -q info "$tmp/cons/aligned.qmx"'
}

case_one_thread_and_jpeg() {
    rc=$(run -q --threads 1 --image-type jpg consensus "$examples/study.vek" -o "$tmp/one")
    check "one thread and JPEG images" '[ "$rc" = 0 ] && [ -s "$tmp/one/unw12.JPG" ] && [ -s "$tmp/one/average.jpg" ]'
}

case_one_thread_same_average() {
    rc=$(run -q consensus "$examples/study.vek" -o "$tmp/all")
    rc=$(run -q --threads 1 consensus "$examples/study.vek" -o "$tmp/one-png")
    check "one thread gives the same average as all" '[ -s "$tmp/all/average.png" ] && cmp -s "$tmp/one-png/average.png" "$tmp/all/average.png"'
}

case_no_images() {
    rc=$(run -q --no-images consensus "$examples/study.vek" -o "$tmp/noimg")
    check "--no-images stops after the superimposition" '[ "$rc" = 0 ] && [ -s "$tmp/noimg/aligned.vek" ] && [ ! -e "$tmp/noimg/average.png" ]'
}

case_spread_images() {
    rc=$(run -q consensus "$examples/study.vek" -o "$tmp/plain")
    rc=$(run --sd --coverage consensus "$examples/study.vek" -o "$tmp/sd")
    check "--sd and --coverage write sd.png and coverage.png" '[ "$rc" = 0 ] && [ "$(png_size "$tmp/sd/sd.png")" = "$(png_size "$tmp/sd/average.png")" ] && [ -s "$tmp/sd/coverage.png" ] && [ ! -e "$tmp/plain/sd.png" ]'
    check "their files carry the scale and the number of images" 'grep -qa "Standard deviation per grey level" "$tmp/sd/sd.png" && grep -qa "Images.12" "$tmp/sd/coverage.png"'
    check "the average and the report stay as they are" 'cmp -s "$tmp/sd/average.png" "$tmp/plain/average.png" && ! grep -q "covered" "$tmp/out"'
    rc=$(run --covered-average --image-type bmp target "$examples/study.vek" "$examples/targets.vek" -o "$tmp/cov")
    check "--covered-average averages the covered pixels, in one report line" '[ "$rc" = 0 ] && [ "$(grep -c "^Average of covered pixels only$" "$tmp/out")" = 1 ] && [ -s "$tmp/cov/average.bmp" ] && [ ! -e "$tmp/cov/sd.bmp" ]'
}

case_targets() {
    rc=$(run targets "$examples/study.vek" "$examples/targets.vek" -o "$tmp/tgts")
    check "targets estimates one image per target" '[ "$rc" = 0 ] && [ -s "$tmp/tgts/est_001.PNG" ] && [ -s "$tmp/tgts/est_003.PNG" ] && grep -qx "IMAGE=est_002.PNG" "$tmp/tgts/estimates.vek" && grep -qx "ID=Estimated shape-3" "$tmp/tgts/estimates.vek"'
    check "targets logs its steps" 'grep -qx "Number of estimates: 3" "$tmp/out" && grep -qx "..... Estimate target images ....." "$tmp/out"'
}

case_targets_specimen_without_photograph() {
    photographs
    noimage3
    rc=$(run -q targets "$tmp/noimage3.vek" "$tmp/targets.vek" -o "$tmp/tgts2")
    check "a specimen without photograph stops targets with its name" '[ "$rc" = 1 ] && grep -q "^Specimen 3 (ID=F03 ) names no image" "$tmp/err" && [ ! -e "$tmp/tgts2/est_001.PNG" ]'
}

case_targets_warning_in_data() {
    photographs
    cp "$examples/study.vek" "$tmp/stray.vek"
    printf 'ID=X\nstray line\n' >>"$tmp/stray.vek"
    rc=$(run -q targets "$tmp/stray.vek" "$tmp/targets.vek" -o "$tmp/tgts3")
    check "a warning while reading does not stop targets" '[ "$rc" = 0 ] && [ -s "$tmp/tgts3/est_003.PNG" ]'
}

case_targets_warning_in_targets() {
    cp "$examples/targets.vek" "$tmp/targets.vek"
    printf 'ID=X\nstray line\n' >>"$tmp/targets.vek"
    rc=$(run -q --no-images targets "$examples/study.vek" "$tmp/targets.vek" -o "$tmp/tgts4")
    check "a warning while reading the targets does not fail targets" '[ "$rc" = 0 ] && grep -q "not found" "$tmp/err"'
}

case_target_empty_file() {
    : >"$tmp/empty.vek"
    rc=$(run -q target "$examples/study.vek" "$tmp/empty.vek" -o "$tmp/tgt3")
    check "an empty target file is a message" '[ "$rc" = 1 ] && grep -q "^No target configuration in" "$tmp/err"'
}

case_matrix_without_rows() {
    printf '1 0 6 0\n' >"$tmp/zero.qmx"
    rc=$(run info "$tmp/zero.qmx")
    check "a matrix without rows is a message" '[ "$rc" = 1 ] && grep -q "the matrix has no rows" "$tmp/err"'
}

case_truncated_photograph() {
    photographs
    noimage3
    head -c 20000 "$examples/fish04.jpg" >"$tmp/fish04.jpg"
    rc=$(run -q consensus "$tmp/noimage3.vek" -o "$tmp/trunc")
    check "a truncated photograph stops the run with its name, the decoder's reason and nothing else on stderr" '[ "$rc" = 1 ] && [ "$(wc -l <"$tmp/err")" = 1 ] && grep -q "^Cannot read image .*fish04.jpg: Premature end of JPEG file$" "$tmp/err"'
}

case_missing_photograph() {
    photographs
    noimage3
    rm "$tmp/fish05.jpg"
    rc=$(run -q consensus "$tmp/noimage3.vek" -o "$tmp/miss")
    check "a missing photograph stops the load with its name" '[ "$rc" = 1 ] && grep -q "fish05.jpg" "$tmp/err"'
}

case_image_adjustments() {
    rc=$(run -q --no-images consensus "$examples/study.vek" -o "$tmp/cons")
    rc=$(run --dx 10 --dy -5 --size 1.5 -q consensus "$examples/study.vek" -o "$tmp/adj")
    check "image adjustments accepted" '[ "$rc" = 0 ] && [ -s "$tmp/cons/aligned.vek" ] && ! cmp -s "$tmp/adj/aligned.vek" "$tmp/cons/aligned.vek"'
}

case_bad_adjustment() {
    rc=$(run --dx ten consensus "$examples/study.vek" -o "$tmp/adj2")
    check "a bad adjustment is a usage error" '[ "$rc" = 2 ] && grep -q "dx takes an integer" "$tmp/err" && [ ! -e "$tmp/adj2" ]'
}

case_absurd_size() {
    rc=$(run --size 1e308 consensus "$examples/study.vek" -o "$tmp/adj3")
    check "an absurd size is a usage error" '[ "$rc" = 2 ] && grep -q "size factor must be above 0" "$tmp/err"'
}

case_size_takes_the_decimal() {
    rc=$(run --decimal , --size 1,5 -q --no-images consensus "$examples/study.vek" -o "$tmp/adj4")
    check "the size takes the decimal character" '[ "$rc" = 1 ] && grep -qx "Bad decimal character in coordinates?" "$tmp/err"'
}

case_target() {
    rc=$(run target "$examples/study.vek" "$examples/targets.vek" -o "$tmp/tgt")
    check "target exits 0" '[ "$rc" = 0 ] && grep -qx "Only first of 3 target configs used as ref." "$tmp/out" && [ -s "$tmp/tgt/aligned.qmx" ] && [ -s "$tmp/tgt/average.png" ]'
}

case_target_other_landmark_count() {
    printf 'LM=3\n1 2\n3 4\n5 7\n' >"$tmp/t3.vek"
    rc=$(run target "$examples/study.vek" "$tmp/t3.vek" -o "$tmp/tgt2")
    check "target with another landmark count exits 1" '[ "$rc" = 1 ] && grep -q "Number of landmarks in target spec. (3)" "$tmp/err" && [ -s "$tmp/tgt2/report.txt" ] && [ ! -e "$tmp/tgt2/aligned.vek" ]'
}

case_output_folder_impossible() {
    touch "$tmp/file"
    rc=$(run consensus "$examples/study.vek" -o "$tmp/file/sub")
    check "an output folder that cannot be made exits 1" '[ "$rc" = 1 ] && grep -q "Cannot create the output folder" "$tmp/err"'
    rc=$(run --settings "$tmp/s2/Vekora.ini" --decimal , consensus "$examples/study.vek" -o "$tmp/file/sub")
    check "a failed run still saves the settings" '[ "$rc" = 1 ] && grep -qx "DecimalChar=," "$tmp/s2/Vekora.ini"'
}

# the settings' decimal character governs --size, as it governs the data
case_size_with_the_settings_decimal() {
    comma
    printf '[Config]\nDecimalChar=,\n' >"$tmp/comma.ini"
    rc=$(run --settings "$tmp/comma.ini" --size 1,5 -q info "$tmp/comma.vek")
    check "--size with the settings' decimal character" '[ "$rc" = 0 ]'
    rc=$(run --settings "$tmp/comma.ini" --size 1.5 -q info "$tmp/comma.vek")
    check "--size with the other decimal character is a usage error" '[ "$rc" = 2 ] && grep -q "decimal character \",\"" "$tmp/err"'
}

case_settings_not_writable() {
    mkdir -p "$tmp/settingsdir"
    rc=$(run --settings "$tmp/settingsdir" -q info "$examples/study.vek")
    check "a settings file that cannot be written fails the run" '[ "$rc" = 1 ] && grep -q "Cannot write the settings file" "$tmp/err"'
}

case_double_dash() {
    plain
    cp "$tmp/plain.vek" "$tmp/-dash.vek"
    rc=$(run -q -- info "$tmp/-dash.vek")
    check "-- ends the options" '[ "$rc" = 0 ]'
    rc=$(cd "$tmp" && "$cli" -q info -- -dash.vek >"$tmp/out" 2>"$tmp/err"; echo $?)
    check "a file name that starts with a dash after --" '[ "$rc" = 0 ]'
}

case_report_not_printable() {
    rc=$( "$cli" info "$examples/study.vek" >/dev/full 2>"$tmp/err"; echo $?)
    check "a report that cannot be printed fails the run" '[ "$rc" = 1 ] && grep -q "standard output" "$tmp/err"'
}

case_plots_consensus() {
    photographs
    noimage3
    rc=$(run -q --plots --vectors --plot-size 300x200 consensus "$tmp/noimage3.vek" -o "$tmp/p")
    check "--plots exits 0 with nothing on stderr" '[ "$rc" = 0 ] && [ ! -s "$tmp/err" ]'
    check "the consensus plot has the size asked for" '[ "$(png_size "$tmp/p/plot-consensus.png")" = 300x200 ]'
    check "one specimen plot per photograph, numbered as in the file" '[ "$(ls "$tmp/p" | grep -c "^plot-specimen-[0-9][0-9][0-9]\.png$")" = 11 ] && [ ! -e "$tmp/p/plot-specimen-003.png" ] && [ "$(png_size "$tmp/p/plot-specimen-012.png")" = 800x600 ]'
    check "no estimated-configuration plots in consensus" '! ls "$tmp/p" | grep -q "^plot-estimated"'
}

case_plots_without_images() {
    rc=$(run -q --plots --no-images consensus "$examples/study.vek" -o "$tmp/a")
    rc2=$(run -q --plots --no-images --vectors --points target "$examples/study.vek" "$examples/target.vek" -o "$tmp/b")
    check "without images only the consensus plot, at 800x600" '[ "$rc" = 0 ] && [ "$(ls "$tmp/a" | grep "^plot-")" = plot-consensus.png ] && [ "$(png_size "$tmp/a/plot-consensus.png")" = 800x600 ]'
    check "the target plot with points and vectors" '[ "$rc2" = 0 ] && [ -s "$tmp/b/plot-consensus.png" ] && ! cmp -s "$tmp/a/plot-consensus.png" "$tmp/b/plot-consensus.png"'
}

case_plots_targets() {
    rc=$(run -q --plots --image-type bmp --no-images targets "$examples/study.vek" "$examples/targets.vek" -o "$tmp/t")
    check "one estimated-configuration plot per target, all of one size" '[ "$rc" = 0 ] && [ -s "$tmp/t/plot-estimated-001.bmp" ] && [ -s "$tmp/t/plot-estimated-003.bmp" ] && [ ! -e "$tmp/t/plot-estimated-004.bmp" ] && [ "$(wc -c <"$tmp/t/plot-estimated-001.bmp")" = "$(wc -c <"$tmp/t/plot-estimated-003.bmp")" ]'
    check "no consensus plot in targets" '[ ! -e "$tmp/t/plot-consensus.bmp" ]'
}

case_plots_images() {
    photographs
    noimage3
    rc=$(run -q --plots consensus "$tmp/noimage3.vek" -o "$tmp/p")
    check "--plots with images exits 0 with nothing on stderr" '[ "$rc" = 0 ] && [ ! -s "$tmp/err" ]'
    check "one unwarped-image plot per unwarped image, numbered as in the file, of the image's size" '[ "$(ls "$tmp/p" | grep -c "^plot-unwarped-[0-9][0-9][0-9]\.png$")" = 11 ] && [ ! -e "$tmp/p/plot-unwarped-003.png" ] && [ "$(png_size "$tmp/p/plot-unwarped-012.png")" = "$(png_size "$tmp/p/unw12.PNG")" ]'
    check "the average-image plot has the average's size" '[ "$(png_size "$tmp/p/plot-average.png")" = "$(png_size "$tmp/p/average.png")" ]'
    check "the image plots carry the landmarks" '! cmp -s "$tmp/p/plot-average.png" "$tmp/p/average.png" && ! cmp -s "$tmp/p/plot-unwarped-001.png" "$tmp/p/unw01.PNG"'
    # the average window's options from the settings file: no dots, no numbers
    printf '[PlotAverageOp]\nRadius=0\nLabelPoints=False\n' >"$tmp/bare.ini"
    rc=$(run -q --plots --settings "$tmp/bare.ini" consensus "$tmp/noimage3.vek" -o "$tmp/q")
    check "an average plot without dots is the average itself" '[ "$rc" = 0 ] && cmp -s "$tmp/q/plot-average.png" "$tmp/q/average.png"'
}

case_plots_estimate_images() {
    photographs
    rc=$(run -q --plots --image-type bmp targets "$examples/study.vek" "$tmp/targets.vek" -o "$tmp/t")
    check "--plots of targets with images exits 0" '[ "$rc" = 0 ] && [ ! -s "$tmp/err" ]'
    check "one estimated-image plot per target, of its image's size" '[ -s "$tmp/t/plot-estimate-image-001.bmp" ] && [ -s "$tmp/t/plot-estimate-image-003.bmp" ] && [ ! -e "$tmp/t/plot-estimate-image-004.bmp" ] && [ "$(wc -c <"$tmp/t/plot-estimate-image-002.bmp")" = "$(wc -c <"$tmp/t/est_002.BMP")" ] && ! cmp -s "$tmp/t/plot-estimate-image-002.bmp" "$tmp/t/est_002.BMP"'
    check "no unwarped or average plots in targets" '! ls "$tmp/t" | grep -q "^plot-unwarped\|^plot-average"'
}

case_check() {
    rc=$(run check "$examples/study.vek" -o "$tmp/chk")
    check "check exits 0 with nothing on stderr" '[ "$rc" = 0 ] && [ ! -s "$tmp/err" ]'
    check "check.csv has a header and one row per specimen" '[ "$(head -n 1 "$tmp/chk/check.csv" | tr -d "\r")" = "Number,ID,Photograph,Width,Height,Centroid size,Procrustes distance,Outlier,Flags,Reasons" ] && [ "$(wc -l <"$tmp/chk/check.csv")" = 13 ]'
    check "a row of check.csv" 'grep -q "^12,F12 ,fish12.jpg,800,600,[0-9]*\.[0-9]*,0\.[0-9]*,no,," "$tmp/chk/check.csv"'
    check "the example study is clean: nothing flagged, no line added" '! grep -q "flagged" "$tmp/out" && [ "$(tail -n +4 "$tmp/chk/report.txt")" = "$(cat "$tmp/out")" ]'
}

case_check_flags() {
    photographs
    noimage3
    comma() { sed 's/\([0-9]\)\.\([0-9]\)/\1,\2/g' "$tmp/noimage3.vek" >"$tmp/comma3.vek"; }
    comma
    rc=$(run --decimal , check "$tmp/comma3.vek" -o "$tmp/chk")
    check "a flagged specimen leaves the status 0" '[ "$rc" = 0 ]'
    check "the load reports the flagged specimen in one line" 'grep -qx "1 specimen flagged: see Check study" "$tmp/out"'
    check "the flagged specimen is printed with its reason" '[ "$(tail -n 1 "$tmp/out")" = "Specimen 3 (ID=F03 ): photograph missing: the specimen names no photograph, while 11 others do" ]'
    check "check.csv takes a period whatever the decimal character" 'grep -q "^3,F03 ,,,,[0-9]*\.[0-9]*,0\.[0-9]*,no,photograph missing," "$tmp/chk/check.csv"'
    rc=$(run -q check "$tmp/noimage3.vek" -o "$tmp/chkq")
    check "quiet prints the flagged specimens alone" '[ "$rc" = 0 ] && [ "$(wc -l <"$tmp/out")" = 1 ] && grep -q "^Specimen 3 (ID=F03 )" "$tmp/out"'
}

case_check_no_data() {
    printf 'LM=3\n1 2\n3 4\n5 6\n' >"$tmp/one.vek"
    rc=$(run check "$tmp/one.vek" -o "$tmp/chk")
    check "check of data that do not load exits 1 and writes no table" '[ "$rc" = 1 ] && [ ! -e "$tmp/chk/check.csv" ] && [ -s "$tmp/chk/report.txt" ]'
}

# The shape variation: its files, their headers and rows, the GIF's frames.
# The frames of a GIF: one graphic control extension each.
gif_frames() { LC_ALL=C grep -oa $'\x21\xf9\x04' "$1" | wc -l; }

case_pca() {
    printf 'ID,Group\nF01,north\nF02,north\nF03,south\n4,south\n' >"$tmp/groups.csv"
    rc=$(run pca "$examples/study.vek" -o "$tmp/pca" --pcs 2 --frames 5 --groups "$tmp/groups.csv")
    check "pca exits 0" '[ "$rc" = 0 ]'
    check "pca writes what consensus writes" '[ -s "$tmp/pca/consensus.vek" ] && [ -s "$tmp/pca/aligned.qmx" ] && [ -s "$tmp/pca/average.png" ] && [ -s "$tmp/pca/unw12.PNG" ]'
    check "pca-variance.csv: header and one row per component" '[ "$(head -n 1 "$tmp/pca/pca-variance.csv" | tr -d "\r")" = "Component,Eigenvalue,Percent,Cumulative" ] && [ "$(wc -l <"$tmp/pca/pca-variance.csv")" = 12 ]'
    check "pca-scores.csv: header, groups and one row per specimen" '[ "$(head -n 1 "$tmp/pca/pca-scores.csv" | tr -d "\r")" = "Number,ID,Group,PC1,PC2,PC3,PC4,PC5,PC6,PC7,PC8,PC9,PC10,PC11" ] && [ "$(wc -l <"$tmp/pca/pca-scores.csv")" = 13 ] && grep -q "^4,F04,south," "$tmp/pca/pca-scores.csv" && grep -q "^12,F12,(none)," "$tmp/pca/pca-scores.csv"'
    check "pca-shapes.vek: the ends of the components asked for" '[ "$(grep -c "^ID=PC" "$tmp/pca/pca-shapes.vek")" = 4 ] && grep -qx "ID=PC2-plus" "$tmp/pca/pca-shapes.vek" && "$cli" -q info "$tmp/pca/pca-shapes.vek"'
    check "the images at the ends and the morphs" '[ "$(png_size "$tmp/pca/pc1-minus.png")" = "$(png_size "$tmp/pca/average.png")" ] && [ -s "$tmp/pca/pc2-plus.png" ] && [ ! -e "$tmp/pca/pc3-plus.png" ] && [ "$(gif_frames "$tmp/pca/pc1-morph.gif")" = 5 ]'
    check "the groups' images" '[ -s "$tmp/pca/average-north.png" ] && [ -s "$tmp/pca/mean-south.png" ] && [ -s "$tmp/pca/average-_none_.png" ]'
    check "the report's section" 'grep -qx "..... Shape variation ....." "$tmp/pca/report.txt" && grep -qx "Number of components: 11" "$tmp/out" && grep -q "^Percent of variance: PC1 [0-9.]*, PC2 [0-9.]*, PC3 [0-9.]*, PC4 [0-9.]*, PC5 [0-9.]*$" "$tmp/out" && grep -qx "Saved: $tmp/pca/pc2-morph.gif" "$tmp/out"'
}

case_pca_threads() {
    rc=$(run -q --threads 1 pca "$examples/study.vek" -o "$tmp/one" --pcs 1 --frames 3)
    rc=$(run -q --threads 2 pca "$examples/study.vek" -o "$tmp/two" --pcs 1 --frames 3)
    check "pca's files do not depend on the threads" 'for f in pca-scores.csv pca-variance.csv pca-shapes.vek pc1-minus.png pc1-plus.png pc1-morph.gif; do cmp -s "$tmp/one/$f" "$tmp/two/$f" || exit 1; done'
}

case_pca_no_images() {
    rc=$(run -q --no-images pca "$examples/study.vek" -o "$tmp/pn")
    check "--no-images stops after the tables and shapes" '[ "$rc" = 0 ] && [ -s "$tmp/pn/pca-scores.csv" ] && [ -s "$tmp/pn/pca-shapes.vek" ] && [ "$(grep -c "^ID=PC" "$tmp/pn/pca-shapes.vek")" = 6 ] && [ ! -e "$tmp/pn/pc1-minus.png" ] && [ ! -e "$tmp/pn/average.png" ]'
}

case_pca_errors() {
    printf 'ID,Group\nF01,a\nF99,b\n' >"$tmp/bad.csv"
    rc=$(run -q --no-images pca "$examples/study.vek" -o "$tmp/pe" --groups "$tmp/bad.csv")
    check "a groups file naming an unknown ID exits 1 naming its line, and writes no table" '[ "$rc" = 1 ] && grep -q "^Error in groups file, line 3:" "$tmp/err" && [ ! -e "$tmp/pe/pca-scores.csv" ]'
    plain
    # every specimen the first one: no variation
    first=$(awk '/^LM=/ { n++ } n == 1' "$tmp/plain.vek")
    for _ in 1 2 3; do printf '%s\n' "$first"; done >"$tmp/same.vek"
    rc=$(run -q pca "$tmp/same.vek" -o "$tmp/ps")
    check "identical specimens: a message and no files" '[ "$rc" = 1 ] && grep -qx "All specimens have the same shape: there is no variation to analyse." "$tmp/err" && [ ! -e "$tmp/ps/pca-scores.csv" ] && [ ! -e "$tmp/ps/pca-variance.csv" ]'
}

# An interrupt in the middle of the unwarping: the run stops at the next band
# of rows, every file written so far is complete, none is half-written, the
# report says so, exit status 1. Twelve photographs of 4000 x 3000 (one noise
# file named by every specimen) on one thread take long enough to be caught
# after the first image is written.
case_interrupt() {
    { printf 'P6\n4000 3000\n255\n'; head -c 36000000 /dev/urandom; } >"$tmp/big.ppm"
    sed 's/^IMAGE=.*/IMAGE=big.ppm/' "$examples/study.vek" >"$tmp/big.vek"
    "$cli" -q --threads 1 consensus "$tmp/big.vek" -o "$tmp/int" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    for _ in $(seq 600); do
        [ -e "$tmp/int/unw01.PNG" ] && break
        sleep 0.1
    done
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    check "an interrupt exits 1 with a message" '[ "$rc" = 1 ] && grep -q "^Stopped by the user" "$tmp/err"'
    check "the report says the step was stopped" 'grep -qx "\*\*\* stopped by the user; nothing was changed." "$tmp/int/report.txt"'
    check "no average and not every image" '[ ! -e "$tmp/int/average.png" ] && [ "$(ls "$tmp/int" | grep -c "^unw")" -lt 12 ]'
    check "no temporary file left" '[ -z "$(ls "$tmp/int" | grep -v -e "^unw[0-9][0-9]\.PNG$" -e "^report.txt$" -e "^consensus.vek$" -e "^aligned\.\(vek\|qmx\)$")" ]'
    for f in "$tmp"/int/unw*.PNG; do
        check "$(basename "$f") is complete" '[ "$(tail -c 8 "$f" | head -c 4)" = IEND ]'
    done
}

if [ "${1:-}" = "--list" ]; then
    declare -F | sed -n 's/^declare -f case_//p'
    exit 0
fi
cli=$(realpath "$1")
examples=$(realpath "$2")
name=$3
if ! declare -F "case_$name" >/dev/null; then
    echo "no case '$name'"
    exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: >"$tmp/out"
: >"$tmp/err"
"case_$name"
echo "cli.$name: $passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
