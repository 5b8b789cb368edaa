#!/usr/bin/env bash
# Checks the demo catalogue's consistency and, given a media folder, that every
# medium it names is there and decodes as the kind it claims to be.
#
#   check-catalogue.sh [CATALOGUE] [MEDIADIR]
#
# Prints one line per problem and exits 1 when there is any, 0 otherwise.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
catalogue=${1:-$here/catalogue.json}
media=${2:-}

command -v jq >/dev/null || {
    echo "check-catalogue: jq is missing (Debian package jq)" >&2
    exit 1
}
[[ -r $catalogue ]] || {
    echo "check-catalogue: cannot read $catalogue" >&2
    exit 1
}
jq -e 'type == "object"' "$catalogue" >/dev/null 2>&1 || {
    echo "check-catalogue: $catalogue is not a JSON object" >&2
    exit 1
}

problems=$(jq -r '
  def texts($where; $keys): . as $o | $keys[] as $k |
    if ($o[$k] | type) != "object" then "\($where): \($k) is not a localised text"
    else (["en-GB", "el-GR"][] as $c |
          select((($o[$k][$c] // "") | tostring | length) == 0) | "\($where): \($k) lacks \($c)")
    end;
  def safe_media($where; $k; $ext):
    (.[$k] // "") as $f |
    if $f == "" then "\($where): \($k) is empty"
    elif ($f | test("^[A-Za-z0-9_][A-Za-z0-9_./-]*$") | not) or ($f | contains("..")) then "\($where): \($k) \"\($f)\" is not a plain relative path"
    elif ($f | test("\\.(\($ext))$") | not) then "\($where): \($k) \"\($f)\" should end in .\($ext)"
    else empty end;
  def dupes($what; $list): $list | group_by(.) | map(select(length > 1) | .[0]) | .[] | "duplicate \($what) \(.)";
  . as $c |
  ([.shops[]?.shopId]) as $shopIds |
  (if $c.formatVersion != 1 then "formatVersion is not 1" else empty end),
  (if (.products | length) < 12 then "fewer than 12 products" else empty end),
  (if (.shops | length) < 5 then "fewer than 5 shops" else empty end),
  (if (.accounts | length) < 1 then "no accounts" else empty end),
  dupes("shopId"; $shopIds),
  dupes("productId"; [.products[]?.productId]),
  dupes("asset id"; [.products[]?.productAssets[]?.id]),
  dupes("user name"; [.accounts[]?.username | ascii_downcase]),
  dupes("e-mail"; [.accounts[]?.email | ascii_downcase]),
  dupes("beaconId"; [.shops[]?.beaconId]),
  ( .accounts[]? | "account \(.username)" as $w |
    (if (.username // "") == "" then "\($w): empty user name" else empty end),
    (if ((.email // "") | test("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$") | not) then "\($w): bad e-mail" else empty end),
    (if ((.password // "") | (test("\\p{Lu}") and test("\\p{Nd}") and length >= 6) | not)
     then "\($w): password breaks the password rule" else empty end) ),
  ( .shops[]? | "shop \(.shopId)" as $w |
    texts($w; ["name", "description", "address", "workingHours", "category"]),
    safe_media($w; "url"; "jpg|jpeg"),
    (if ((.beaconId // "") | test("^([0-9A-F]{2}:){5}[0-9A-F]{2}$") | not) then "\($w): beaconId is not a device address" else empty end),
    (if ((.googleMapUrl // "") | startswith("https://") | not) then "\($w): googleMapUrl is not https" else empty end),
    (if ((.phone // "") | test("^\\+[0-9]{8,15}$") | not) then "\($w): phone is not an international number" else empty end) ),
  ( .products[]? | "product \(.productId)" as $w |
    texts($w; ["name", "info", "title", "description", "creatorName", "creatorDescription", "cretorContactInfo"]),
    safe_media($w; "image"; "jpg|jpeg"),
    safe_media($w; "cover"; "jpg|jpeg"),
    (if (.creatorImage // "") != "" then safe_media($w; "creatorImage"; "jpg|jpeg") else empty end),
    (if (.presentationTemplate | type) != "number" or .presentationTemplate < 1 or .presentationTemplate > 5
     then "\($w): presentationTemplate is not 1 to 5" else empty end),
    (if (.markerWidth | type) != "number" or .markerWidth <= 0 then "\($w): markerWidth is not a positive number of centimetres" else empty end),
    (if (.discount | type) != "number" or .discount < 0 or .discount > 100 then "\($w): discount is not a percentage" else empty end),
    (if ((.storeIds // []) | length) == 0 then "\($w): no storeIds" else empty end),
    ((.storeIds // [])[] as $s | select($shopIds | index($s) | not) | "\($w): storeId \($s) names no shop"),
    (if ((.productAssets // []) | length) == 0 then "\($w): no productAssets" else empty end),
    dupes("audioPath in \($w)"; [.productAssets[]? | select(.hasAudio == true) | .audioPath]),
    ( .productAssets[]? | "\($w) asset \(.id)" as $a |
      texts($a; ["title", "description"]),
      (if .type == "image" then safe_media($a; "url"; "jpg|jpeg")
       elif .type == "video" then safe_media($a; "url"; "mp4")
       else "\($a): type is neither image nor video" end),
      (if (.duration | type) != "number" or .duration < 1 then "\($a): duration is not a positive number of seconds" else empty end),
      (if .hasAudio == true then safe_media($a; "audioPath"; "mp3")
       elif (.audioPath // "") != "" then "\($a): audioPath without hasAudio"
       else empty end) ) )
' "$catalogue")

# Media: every named file exists and decodes as its kind.
decodes() { # a truncated or damaged stream makes the decoder complain
    local complaints
    complaints=$(ffmpeg -nostdin -v error -i "$1" -f null - 2>&1) && [[ -z $complaints ]]
}
if [[ -n $media ]]; then
    command -v identify >/dev/null || problems+=$'\n'"identify is missing (Debian package imagemagick)"
    command -v ffprobe >/dev/null || problems+=$'\n'"ffprobe is missing (Debian package ffmpeg)"
    while IFS=$'\t' read -r kind file limit; do
        # Unsafe names are reported above; never look outside the media folder.
        [[ $file =~ ^[A-Za-z0-9_][A-Za-z0-9_./-]*$ && $file != *..* ]] || continue
        path=$media/$file
        if [[ ! -s $path ]]; then
            problems+=$'\n'"$file: missing from $media"
            continue
        fi
        case $kind in
        picture)
            identify -regard-warnings -format '%m' "$path" 2>/dev/null | grep -qx JPEG ||
                problems+=$'\n'"$file: not a whole JPEG picture"
            ;;
        video)
            probe=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name:format=duration \
                -of default=noprint_wrappers=1 "$path" 2>/dev/null || true)
            grep -qx 'codec_name=h264' <<<"$probe" || problems+=$'\n'"$file: no H.264 video stream"
            decodes "$path" || problems+=$'\n'"$file: does not decode to the end"
            seconds=$(sed -n 's/^duration=//p' <<<"$probe")
            awk -v s="${seconds:-0}" -v l="$limit" 'BEGIN { exit !(s > 0 && s <= l + 0.05) }' ||
                problems+=$'\n'"$file: lasts ${seconds:-?} s, the screen $limit s"
            ;;
        sound)
            ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$path" 2>/dev/null |
                grep -qx mp3 || problems+=$'\n'"$file: not an MP3 sound"
            decodes "$path" || problems+=$'\n'"$file: does not decode to the end"
            ;;
        esac
    done < <(jq -r '
      ( .products[]? |
        ["picture", .image, 0], ["picture", .cover, 0],
        (select((.creatorImage // "") != "") | ["picture", .creatorImage, 0]),
        ( .productAssets[]? |
          (if .type == "video" then ["video", .url, .duration] else ["picture", .url, 0] end),
          (select(.hasAudio == true) | ["sound", .audioPath, .duration]) ) ),
      ( .shops[]? | ["picture", .url, 0] )
      | map(tostring) | @tsv' "$catalogue")
fi

problems=$(sed '/^$/d' <<<"$problems")
if [[ -n $problems ]]; then
    while IFS= read -r line; do echo "check-catalogue: $line" >&2; done <<<"$problems"
    exit 1
fi
echo "check-catalogue: $catalogue is consistent${media:+, and every medium is in $media}"
