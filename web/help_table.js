// What the page's Help dialog lists: the keys by where they act (the program's own help
// table), the pad, the taps, and the view modes.
// The page's own rows, by the keys of the program's row they stand for: what the window does
// with them is not what a page can do.
var zarn3dPageRows = {
  'F11 Alt+Enter': ['Alt+Enter', 'full screen (or the Full screen button)'],
  'F12': ['F12', 'download the picture as a PNG'],
};
var zarn3dPageHelp = {
  // Every key, from the host core's help table (program_help.js, written from the C++ table
  // the window's F1 page shows).
  // A row the page does its own way is shown as the page's (pageRows, below).
  keys: (typeof zarn3dHelpTable !== 'undefined' ? zarn3dHelpTable : [])
    .map((r) => zarn3dPageRows[r.keys] ? [r.where].concat(zarn3dPageRows[r.keys]) : [r.where, r.keys, r.does]),
  pad: [
    ['D-pad, left stick', 'move across and up/down'],
    ['Right / left shoulder', 'move in / out'],
    ['A', 'fire'],
    ['Start', 'Esc'],
    ['Back', 'pause / resume'],
  ],
  touch: [
    'On a phone or tablet the pad and the game\'s buttons sit beside the picture.',
    'A tap on a line of the headset menu chooses it; a tap anywhere else on the picture is Space.',
    'Escape asks first: tap it again (or hold it) to end.',
  ],
  views: [
    ['Side by side', 'the picture as it is: headsets, 3D TVs and projectors in half side-by-side mode'],
    ['Swapped', 'the halves exchanged: cross your eyes until the two pictures merge into a third between them'],
    ['Red/cyan glasses', 'one picture, the left eye\'s half in red, the right eye\'s in cyan (red over the left eye)'],
    ['Flat', 'the left eye\'s half alone, no 3D'],
  ],
  without: 'Without a headset: choose Swapped and look cross-eyed, or Red/cyan glasses with a pair of anaglyph glasses, in Settings (View) or with Ctrl+V.',
};
