# Throughput of each tool on a 2 GiB file in the page cache and on 1 GiB
# through a pipe.  data: "tool cached pipe" per line (GB/s).
set terminal pngcairo size 900,500 font ",11"
set output output
set title "Throughput (GB/s, higher is better; medians)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set ylabel "GB/s"
set yrange [0:*]
set grid ytics
set key top right
set xtics rotate by -20
plot data using 2:xtic(1) title "2 GiB file, cached", '' using 3 title "1 GiB through a pipe"
