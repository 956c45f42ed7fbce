# Files per second over 100,000 files of 1 to 4 KiB.  data: "tool files/s".
set terminal pngcairo size 900,500 font ",11"
set output output
set title "100,000 files of 1 to 4 KiB (files per second, higher is better; medians)"
set style data histograms
set style fill solid 0.8 border -1
set ylabel "files/s"
set yrange [0:*]
set grid ytics
set key off
set xtics rotate by -20
plot data using 2:xtic(1)
