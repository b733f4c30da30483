// Writes a small EMF through libEMF (a separate EMF writer) for the tests:
// shapes, a polygon, a path bracket and text.
#include <libEMF/emf.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HDC dc = CreateEnhMetaFileA(0, argv[1], 0, 0);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    SelectObject(dc, pen);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, brush);
    Rectangle(dc, 10, 10, 110, 60);
    Ellipse(dc, 200, 10, 300, 110);
    POINT pts[3] = {{10, 200}, {60, 250}, {10, 300}};
    Polygon(dc, pts, 3);
    BeginPath(dc);
    MoveToEx(dc, 400, 400, 0);
    LineTo(dc, 500, 400);
    LineTo(dc, 500, 500);
    EndPath(dc);
    StrokePath(dc);
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Carlito");
    SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 128, 0));
    const WCHAR text[] = {'A', 'h', 'o', 'j'};
    ExtTextOutW(dc, 20, 350, 0, 0, text, 4, 0);
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    DeleteEnhMetaFile(mf);
    return 0;
}
