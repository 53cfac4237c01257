#!/usr/bin/env bash
# Writes a realistic set of AGREGAR-RS files of about 1 GB into FOLDER, unless NOTASSA1.TXT is
# already there: EMPRESAS.TXT and PRODFRIG.TXT, NOTASSAI.TXT with one header per invoice and
# NOTASSA1.TXT of 1 GB with three items per invoice, all lines valid and different.
#
# Usage: bench/realistic_set.sh FOLDER
set -euo pipefail
real="$1"
[[ -f "$real/NOTASSA1.TXT" ]] && exit 0
mkdir -p "$real"
printf '%s\r\n' \
    "1122233300018100002243658792FRIGORIFICO EXEMPLO LTDA                PORTO ALEGRE                       RSV" \
    > "$real/EMPRESAS.TXT"
printf '%s\r\n' \
    "00000000000101TRASEIRO BOVINO COM OSSO                202           " \
    "00000000000102DIANTEIRO BOVINO                        203           " \
    "00000000000103COSTELA BOVINA                          204           " > "$real/PRODFRIG.TXT"
# 3 000 000 invoices of December 2024: numbers 000001..999999 on three days, three items each.
awk 'BEGIN {
    ORS = "\r\n"
    for (i = 0; i < 3000000; i++) {
        nrnf = sprintf("%06d", i % 999999 + 1)
        date = sprintf("202412%02d", int(i / 999999) + 1)
        print nrnf date "11222333000181" sprintf("%012d.%02d", i % 100000, i % 100) \
            "000000001629.17000000000000.00S000022436587925101" > "'"$real"'/NOTASSAI.TXT"
        for (item = 1; item <= 3; item++)
            print nrnf date "11222333000181" sprintf("000000000001%02d", item) "000000000025.00" \
                sprintf("%012d.%02d", i % 1000, item) "000000000027.18S" sprintf("%03d", item) \
                "000022436587925101012.00" > "'"$real"'/NOTASSA1.TXT"
    }
}'
