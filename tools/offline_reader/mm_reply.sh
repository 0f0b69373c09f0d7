#!/usr/bin/env bash
# Makes MultiMail (Debian's multimail), a real offline mail reader, open a QWK
# packet and write a reply packet, driven through a private tmux server:
#
#   mm_reply.sh PACKET OUTDIR [REPLY_CONF [DROP_CONF]]
#
# In the conference REPLY_CONF (default: the first one the reader lists) it
# replies to the first message by number and writes a new private letter to
# SAM SYSOP; it unsubscribes DROP_CONF (default: the last one listed), which
# the reader turns into a DROP control message. The reply packet is left in
# OUTDIR as the packet's name in small letters with ".rep" (nordatst.rep,
# holding NORDATST.MSG). README.md beside this file gives the texts; the
# environment may change them: MM_REPLY_TEXT and MM_LETTER_TEXT (lines
# separated by newlines), MM_LETTER_TO and MM_LETTER_SUBJECT. With
# MM_PRIVATE_REPLY_TEXT the reader also writes a private reply to the same
# message, after the public one (MM_PRIVATE_REPLY_SUBJECT in place of the
# reader's "Re: " subject); with MM_LETTER_PUBLIC=1 the letter is public.
set -euo pipefail

if [[ $# -lt 2 || $# -gt 4 ]]; then
  echo "usage: $0 PACKET OUTDIR [REPLY_CONF [DROP_CONF]]" >&2
  exit 2
fi
packet=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
reply_conf=${3:-}
drop_conf=${4:-}
command -v mm >/dev/null || { echo "$0: MultiMail (mm) is not installed" >&2; exit 2; }
command -v tmux >/dev/null || { echo "$0: tmux is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mm_reply.XXXXXX")
sock=$work/tmux.sock
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

home=$work/mm
mkdir -p "$home/down" "$home/save" "$work/texts"
cp "$packet" "$home/down/"
name=$(basename "$packet")

# The texts in the order the editor is called: reply, private reply, letter.
printf '%s\n' "${MM_REPLY_TEXT:-Reply written by MultiMail.
Second line of the reply.}" > "$work/texts/1"
letter_edit=2
if [[ -n ${MM_PRIVATE_REPLY_TEXT:-} ]]; then
  printf '%s\n' "$MM_PRIVATE_REPLY_TEXT" > "$work/texts/2"
  letter_edit=3
fi
printf '%s\n' "${MM_LETTER_TEXT:-A new letter written by MultiMail.}" > "$work/texts/$letter_edit"

# The editor: each call writes the next text over the file (the reader's
# quote of the original goes), and dates it ahead, since the reader offers to
# cancel a letter whose file kept its time.
cat > "$work/editor.sh" <<EDITOR
#!/bin/sh
n=\$(( \$(cat "$work/edits" 2>/dev/null || echo 0) + 1 ))
echo \$n > "$work/edits"
cp "$work/texts/\$n" "\$1" 2>/dev/null || : > "\$1"
touch -d "@\$(( \$(date +%s) + 5 ))" "\$1"
EDITOR
chmod +x "$work/editor.sh"

# Every keyword, so that the reader does not stop to offer editing a new one.
cat > "$home/.mmailrc" <<RC
Version: 0.52
UserName:
InetAddr:
QuoteHead: -=> %f wrote to %t <=-
InetQuote: On %d, %f wrote:
mmHomeDir: $home
TempDir: $work
signature:
editor: $work/editor.sh
PacketDir: $home/down
ReplyDir: $out
SaveDir: $home/save
AddressBook: $home/addressbook
TaglineFile: $home/taglines
ColorFile: $home/colors
UseColors: No
Transparency: No
BackFill: No
arjUncompressCommand: arj e
zipUncompressCommand: unzip -joLq
lhaUncompressCommand: lha efi
rarUncompressCommand: rar e -cl -o+ -inul
tarUncompressCommand: tar zxf
unknownUncompressCommand: xxuncompress
arjCompressCommand: arj a -e
zipCompressCommand: zip -jkq
lhaCompressCommand: lha af
rarCompressCommand: rar u -ep -inul
tarCompressCommand: tar zcf
unknownCompressCommand: xxcompress
PacketSort: Name
AreaMode: Active
LetterSort: Number
LetterMode: All
ClockMode: Off
Charset: CP437
UseTaglines: No
AutoSaveReplies: Yes
StripSoftCR: No
BeepOnPers: No
UseLynxNav: No
ReOnReplies: Yes
QuoteWrapCols: 78
MaxLines: 0
outCharset: iso-8859-1
UseQPMailHead: Yes
UseQPNewsHead: Yes
UseQPMail: Yes
UseQPNews: No
ExpertMode: No
IgnoreNDX: No
Mouse: No
RC

screen() { tmux -S "$sock" capture-pane -p -t 0 2>/dev/null || true; }
# The text of the highlighted line (reverse video) without its frame.
highlighted() {
  tmux -S "$sock" capture-pane -e -p -t 0 2>/dev/null | grep -m1 $'\e\[0;7m' |
    sed -e 's/.*\x1b\[0;7m//' -e 's/\x1b\[0;1m.*//' -e 's/\x1b\[[0-9;]*m//g' | tr -d '\016\017' || true
}
keys() { tmux -S "$sock" send-keys -t 0 "$@"; sleep 0.3; }
fail() {
  echo "$0: $1; the reader's screen:" >&2
  screen >&2
  exit 1
}
# Waits until the screen shows TEXT, answering the questions that may come
# on the way: viewers of the packet's screens, bulletins, cancelling.
wait_for() {
  local text=$1 deadline=$((SECONDS + 20)) now
  while ((SECONDS < deadline)); do
    now=$(screen)
    if [[ $now == *"ANSI View:"* ]]; then keys q
    elif [[ $now == *"View bulletins / new files?"* ]]; then keys n
    elif [[ $now == *"Cancel this letter?"* ]]; then keys n
    elif [[ $now == *"Edit .mmailrc now?"* ]]; then keys n
    elif [[ $now == *"$text"* ]]; then
      # Done once the screen holds still: a question may still be coming.
      sleep 0.4
      [[ $(screen) == "$now" ]] && return 0
    else sleep 0.1
    fi
  done
  fail "no \"$text\" on the screen"
}
# Highlights the conference numbered CONF in the area list (empty: the first
# one after the personal area; "last": the last one). The first column of a
# line holds the reader's flag of the area (R replies, - dropped, + added).
go_to_area() {
  local conf=$1 i
  if [[ $conf == last ]]; then keys End; return; fi
  keys Home
  for ((i = 0; i < 100; i++)); do
    local line
    line=$(highlighted)
    if [[ -z $conf && $line =~ ^.\ *[0-9]+\  ]]; then return; fi
    if [[ -n $conf && $line =~ ^.\ *$conf\  ]]; then return; fi
    keys Down
  done
  fail "no conference ${conf:-after PERS} in the area list"
}

tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "env MMAIL='$home' HOME='$home' LANG=C TERM=screen mm '$home/down/$name'; touch '$work/ended'"

# From the area list, replies to the first message by number of the
# conference REPLY_CONF and comes back to the area list (the reader shows
# its reply area after a reply); PRIVATE is the answer to the reader's
# question (n or y), EDITS the editor calls after it, SUBJECT (may be empty)
# what replaces the subject the reader offers.
reply_to_first() {
  local private=$1 edits=$2 subject=${3:-} i now
  go_to_area "$reply_conf"
  keys Enter
  wait_for "Msg#"
  keys Home
  keys Enter
  wait_for "Subj:"
  keys r
  # The reader may ask where the reply goes (the current conference is
  # offered), and whether to edit the reply written before (a new one is).
  for ((i = 0; i < 100; i++)); do
    now=$(screen)
    if [[ $now == *"A reply exists. Re-edit it?"* ]]; then keys n
    elif [[ $now == *"Reply goes to area:"* ]]; then keys Enter
    elif [[ $now == *"x From: "* ]]; then break
    else sleep 0.1
    fi
  done
  if [[ -n $subject ]]; then
    # The cursor stands at the end of the offered subject.
    for ((i = 0; i < 40; i++)); do tmux -S "$sock" send-keys -t 0 BSpace; done
    keys -l "$subject"
  fi
  keys Enter
  wait_for "Make letter private?"
  keys "$private"
  wait_for "Stat:"
  [[ $(cat "$work/edits" 2>/dev/null) == "$edits" ]] || fail "reply $edits was not edited"
  keys q
  wait_for "Msg#  From"
  keys q
  wait_for "Areas ("
}

wait_for "Areas ("
go_to_area "$reply_conf"
reply_conf=$(highlighted | cut -c2- | awk '{print $1}')
reply_to_first n 1
if [[ -n ${MM_PRIVATE_REPLY_TEXT:-} ]]; then reply_to_first y 2 "${MM_PRIVATE_REPLY_SUBJECT:-}"; fi
go_to_area "$reply_conf"
keys e
wait_for "Subj:"
keys Up
keys -l "${MM_LETTER_TO:-SAM SYSOP}"
keys Down
keys -l "${MM_LETTER_SUBJECT:-New letter from MultiMail}"
keys Enter
wait_for "Make letter private?"
if [[ ${MM_LETTER_PUBLIC:-} == 1 ]]; then keys n; else keys y; fi
wait_for "Areas ("
for ((i = 0; i < 50; i++)); do [[ $(cat "$work/edits" 2>/dev/null) == "$letter_edit" ]] && break; sleep 0.1; done
[[ $(cat "$work/edits" 2>/dev/null) == "$letter_edit" ]] || fail "the new letter was not edited"
go_to_area "${drop_conf:-last}"
keys u
keys q
for ((i = 0; i < 200; i++)); do
  [[ -e $work/ended ]] && break
  now=$(screen)
  if [[ $now == *"ANSI View:"* ]]; then keys q
  elif [[ $now == *"(y/n)"* || $now == *"[Yes]"* ]]; then keys y
  else sleep 0.1
  fi
done
[[ -e $work/ended ]] || fail "the reader did not end"
rep=$(find "$out" -maxdepth 1 -iname "${name%.*}.rep" | head -1)
[[ -n $rep ]] || fail "no reply packet in $out"
echo "$rep"
