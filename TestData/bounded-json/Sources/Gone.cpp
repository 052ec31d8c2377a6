// Passes the bytes to ZunoBoundedJson::parse and returns its result.
nlohmann::json read(QByteArrayView bytes)
{
    return ZunoBoundedJson::parse(bytes);
}
