#include "app/WindowKeys.h"

namespace zumir {

const std::vector<WindowKey>& WindowKeys() {
    static const std::vector<WindowKey> keys = {
        {QStringLiteral("Ctrl+O"), QStringLiteral("Загрузить из файла")},
        {QStringLiteral("Ctrl+S"), QStringLiteral("Записать в файл")},
        {QStringLiteral("Перетащить файл .zmr или .csv на окно"),
         QStringLiteral("загрузить его, как «Загрузить из файла»")},
        {QStringLiteral("Ctrl+Z"), QStringLiteral("отменить изменение таблицы")},
        {QStringLiteral("Ctrl+Y, Ctrl+Shift+Z"), QStringLiteral("повторить отменённое")},
        {QStringLiteral("Ctrl+X"),
         QStringLiteral("вырезать: скопировать отмеченные ячейки и очистить их имена")},
        {QStringLiteral("Ctrl+C"),
         QStringLiteral("копировать отмеченные ячейки (текст с табуляциями, как в таблицах)")},
        {QStringLiteral("Ctrl+V"), QStringLiteral("вставить с текущей ячейки")},
        {QStringLiteral("Delete"), QStringLiteral("очистить имена отмеченных ячеек")},
        {QStringLiteral("Ctrl++"), QStringLiteral("вставить строку над текущей")},
        {QStringLiteral("Ctrl+-"), QStringLiteral("удалить отмеченные строки")},
        {QStringLiteral("Двойной щелчок или пробел в столбце «Тип»"),
         QStringLiteral("следующий тип строки")},
        {QStringLiteral("Ctrl+F"),
         QStringLiteral("найти имя или адрес; Enter — следующий, Escape — закрыть поиск")},
        {QStringLiteral("Ctrl+P"), QStringLiteral("напечатать таблицу (на принтер или в PDF)")},
        {QStringLiteral("Ctrl+H"), QStringLiteral("история объекта из поля «Объект»: события, "
                                                  "сравнение, загрузка в таблицу, отчёт о записи")},
        {QStringLiteral("Правая кнопка мыши или клавиша меню в таблице"),
         QStringLiteral("меню команд таблицы; в нём и «Сравнить с файлом…», «Сравнить с пультом»")},
        {QStringLiteral("F1"), QStringLiteral("эта справка")},
    };
    return keys;
}

QString WindowKeysHtml() {
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
    for (const WindowKey& key : WindowKeys())
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(key.keys.toHtmlEscaped(), key.command.toHtmlEscaped());
    return html + QStringLiteral("</table>");
}

} // namespace zumir
