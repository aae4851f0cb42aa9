#pragma once
// The drawing layer's handle types, declared here so the window system can
// pass them (BeginPaint's device context, a class's background brush, update
// regions) before the drawing layer exists. The drawing layer defines the
// structs behind them; the window system never looks inside.
struct HDC__;
struct HRGN__;
struct HBRUSH__;
struct HBITMAP__;
struct HPALETTE__;
struct HFONT__;
struct HPEN__;
using HDC = HDC__*;
using HRGN = HRGN__*;
using HBRUSH = HBRUSH__*;
using HBITMAP = HBITMAP__*;
using HPALETTE = HPALETTE__*;
using HFONT = HFONT__*;
using HPEN = HPEN__*;
using HGDIOBJ = void*;
