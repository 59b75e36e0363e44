<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Czech is the source language: this holds only the plural forms of its counted texts. -->
<TS version="2.1" language="cs_CZ" sourcelanguage="cs_CZ">
<context>
    <name>ExportStatusView</name>
    <message numerus="yes">
        <source>%Ln spotřebičů</source>
        <translation>
            <numerusform>%Ln spotřebič</numerusform>
            <numerusform>%Ln spotřebiče</numerusform>
            <numerusform>%Ln spotřebičů</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln vyřazených se neukládá</source>
        <translation>
            <numerusform>%Ln vyřazený se neukládá</numerusform>
            <numerusform>%Ln vyřazené se neukládají</numerusform>
            <numerusform>%Ln vyřazených se neukládá</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln měření</source>
        <translation>
            <numerusform>%Ln měření</numerusform>
            <numerusform>%Ln měření</numerusform>
            <numerusform>%Ln měření</numerusform>
        </translation>
    </message>
</context>
</TS>
