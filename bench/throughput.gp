# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The benchmark chart: one panel per data file that bench/report.py writes
# (a kind of case, and for texts a mix), input bytes per second against
# size, one line per implementation. A data file starts with the line
# "# colours: N..." (the line type of each column after the size, the same
# for one implementation in every panel), then the column titles.
#
#   gnuplot -e "datadir='DIR'; output='FILE.png'" bench/throughput.gp

set terminal pngcairo size 1800,1400 font 'sans,9'
set output output
set datafile missing '?'
set logscale xy 2
set format x '%.0s%c'
set format y '%.0s%cB/s'
set xlabel 'size (code units, or elements for lists)'
set ylabel 'input throughput'
set key outside right top noenhanced font ',8'
set grid

files = system('ls "'.datadir.'"/*.dat')
set multiplot layout 3,3 title 'LanyardArgs throughput against size (higher is better)'
do for [file in files] {
    name = system('basename "'.file.'" .dat')
    colours = system("sed -n 's/^# colours: //p' \"".file."\"")
    set title name noenhanced
    plot for [i = 1:words(colours)] file using 1:(column(i + 1)) with linespoints lw 2 \
        linetype (word(colours, i) + 0) title columnheader(i + 1)
}
unset multiplot
