#pragma once

// A document as LibreOffice 7.4 writes it (soffice --convert-to rtf of a
// document with headings, lists, a table, notes, a link and a symbol font),
// its page and paragraph geometry trimmed. Apart from test_rtf.cpp, whose
// moc does not read raw strings.
static const char kLibreOffice[] = R"rtf({\rtf1\ansi\deff3\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;}{\f1\froman\fprq2\fcharset2 Symbol;}{\f3\froman\fprq2\fcharset0 DejaVu Serif;}{\f4\fswiss\fprq2\fcharset0 DejaVu Sans;}{\f5\fnil\fprq0\fcharset2 Symbol;}{\f6\fnil\fprq2\fcharset0 Noto Sans;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;}
{\stylesheet{\s0\snext0\ltrch\lang1033\loch\f3\fs24 Normal;}
{\s1\sbasedon20\snext21\ltrch\hich\af4\loch\ilvl0\outlinelevel0\sb240\sa120\keepn\f4\fs36\b Heading 1;}
{\s2\sbasedon20\snext21\ltrch\hich\af4\loch\ilvl1\outlinelevel1\sb200\sa120\keepn\f4\fs32\b Heading 2;}
{\*\cs15\snext15\loch\cf9\ul\ulc0 Internet Link;}
{\s25\sbasedon0\snext25\rtlch\afs20 \ltrch\loch\li340\ri0\lin340\rin0\fi-340\noline\fs20 Footnote;}
}{\*\listtable{\list\listtemplateid2
{\listlevel\levelnfc0\leveljc0\levelstartat1\levelfollow0{\leveltext \'02\'00.;}{\levelnumbers\'01;}\fi0\li0}\listid2}
}{\listoverridetable{\listoverride\listid2\listoverridecount0\ls2}}{\*\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}{\info{\creatim\yr0\mo0\dy0\hr0\min0}}{\*\userprops}\deftab709
\formshade\paperh16838\paperw11906\sectd\sbknone\pgndec\sftnnar\saftnnrlc\ftnbj\ftnstart1\ftnrstcont\ftnnar\aenddoc\aftnrstcont\aftnstart1\aftnnrlc
{\*\ftnsep\chftnsep}\pgndec\pard\plain \s1\rtlch\af7\afs36\ab \ltrch\hich\af4\loch\ilvl0\outlinelevel0\sb240\sa120\keepn\f4\fs36\b\dbch\af6{\listtext\pard\plain \tab}\ls1 \ql\sb240\sa120\ltrpar{\loch
The Title Heading}
\par \pard\plain \s0\ql\ltrpar{\loch
A plain paragraph with }{\loch\b\loch
bold}{\loch
 and }{\loch\i\loch
italic}{\loch
 words, and a note}{{\super \loch \chftn{\*\footnote \chftn\pard\plain \s25\rtlch\afs20 \ltrch\loch\li340\ri0\lin340\rin0\fi-340\noline\fs20{\loch
\tab The first footnote.}
}}
}{\loch
 here.}
\par \pard\plain \s2\rtlch\af7\afs32\ab \ltrch\hich\af4\loch\ilvl1\outlinelevel1\sb200\sa120\keepn\f4\fs32\b\dbch\af6{\listtext\pard\plain \tab}\ls1 \ql\ltrpar{\loch
Second level: Gr\u252\'fc\u223\'dfe, \u917\'3f\u955\'3f\u955\'3f\u951\'3f\u957\'3f\u953\'3f\u954\'3f\u940\'3f, \u1056\'3f\u1091\'3f\u1089\'3f\u1089\'3f\u1082\'3f\u1080\'3f\u1081\'3f, }{\dbch
\u26085\'3f\u26412\'3f\u35486\'3f\u12486\'3f\u12461\'3f\u12473\'3f\u12488\'3f}
\par \pard\plain \s0\ql\ltrpar{\loch
Caf\u233\'e9 cr\u232\'e8me \u8212\'97 \u8220\'93quoted\u8221\'94 \u8216\'91single\u8217\'92 \u8211\'96 dash\u8230\'85 and a link to }{{\field{\*\fldinst HYPERLINK "https://example.com/page" }{\fldrslt {\loch\loch\cf9\ul\ulc0\loch
the example site}{}}}\loch
.}
\par \pard\plain \s0{\listtext\pard\plain  1.\tab}\ilvl0\ls2 \ql\ltrpar{\loch
First numbered}
\par \pard\plain \s0{\listtext\pard\plain  2.\tab}\ilvl0\ls2 \ql\ltrpar{\loch
Second numbered}
\par \pard\plain \s0{\listtext\pard\plain  a)\tab}\ilvl1\ls2 \ql\ltrpar{\loch
Nested lettered}
\par \pard\plain \s0{\listtext\pard\plain  3.\tab}\ilvl0\ls2 \ql\ltrpar{\loch
Third numbered}
\par \pard\plain \s0{\listtext\pard\plain  \u8226\'95\tab}\ilvl0\ls3 \ql\ltrpar{\loch
A bullet}
\par \pard\plain \s0{\listtext\pard\plain  \u8226\'95\tab}\ilvl0\ls3 \ql\ltrpar{\loch
Another bullet}
\par \trowd\cellx4819\cellx9638\pard\plain \s0\intbl\ql\ltrpar{\loch
Cell A1}\cell\pard\plain \s0\intbl\ql\ltrpar{\loch
Cell B1}\cell\row\pard\trowd\cellx4819\cellx9638\pard\plain \s0\intbl\ql\ltrpar{\loch
Cell A2}\cell\pard\plain \s0\intbl\ql\ltrpar{\loch
Cell B2 second line}
\par \pard\plain \s0\intbl\ql\ltrpar{\loch
and more}\cell\row\pard\pard\plain \s0\ql\ltrpar{\loch
After the table, an endnote}{{\super \loch \chftn{\*\footnote\ftnalt \chftn\pard\plain \s27\rtlch\afs20 \ltrch\loch\li340\ri0\lin340\rin0\fi-340\noline\fs20{\loch
\tab The endnote text.}
}}
}{\loch
 and a second footnote}{{\super \loch \chftn{\*\footnote \chftn\pard\plain \s25\rtlch\afs20 \ltrch\loch\li340\ri0\lin340\rin0\fi-340\noline\fs20{\loch
\tab Second footnote.}
}}
}{\loch
.}
\par \pard\plain \s0\ql\ltrpar{\loch
Symbol font: }{\hich\af5\loch\f5\loch
abg}{\loch
 end. Tab\tab here\line line break.}
\par \pard\plain \s0\ql\ltrpar{\loch
Last paragraph.}
\par })rtf";
