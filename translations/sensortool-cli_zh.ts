<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Texts</name>
    <message>
        <source>%1: &apos;%2&apos; is none of u16, s16, u32, s32, f32, hex, bits</source>
        <translation>%1：“%2”不是 u16、s16、u32、s32、f32、hex、bits 之一</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is neither big nor little</source>
        <translation>%1：“%2”既不是 big 也不是 little</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>Try &apos;sensortool-cli --help&apos; for the commands and options.</source>
        <translation>命令和选项见 &apos;sensortool-cli --help&apos;。</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不带值</translation>
    </message>
    <message>
        <source>missing %1</source>
        <translation>缺少%1</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is not a whole number from %3 to %4</source>
        <translation>%1：&apos;%2&apos; 不是 %3 到 %4 之间的整数</translation>
    </message>
    <message>
        <source>%1: empty value</source>
        <translation>%1：值为空</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is not one of 4800, 9600, 14400, 19200</source>
        <translation>%1：&apos;%2&apos; 不是 4800、9600、14400、19200 之一</translation>
    </message>
    <message>
        <source>%1: %2 (allowed: %3)</source>
        <translation>%1：%2（允许的值：%3）</translation>
    </message>
    <message>
        <source>range scaling coefficient</source>
        <translation>量程缩放系数</translation>
    </message>
    <message>
        <source>communication mode</source>
        <translation>通讯方式</translation>
    </message>
    <message>
        <source>active-upload interval</source>
        <translation>主动上传间隔</translation>
    </message>
    <message>
        <source>command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos; for this command</source>
        <translation>此命令没有选项 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>parameter number (1, 2 or 3)</source>
        <translation>参数编号（1、2 或 3）</translation>
    </message>
    <message>
        <source>value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>new address</source>
        <translation>新地址</translation>
    </message>
    <message>
        <source>file name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is not a number from %3 to %4</source>
        <translation>%1：&apos;%2&apos; 不是 %3 到 %4 之间的数</translation>
    </message>
    <message>
        <source>--mqtt: %1</source>
        <translation>--mqtt：%1</translation>
    </message>
    <message>
        <source>--mqtt-prefix: %1</source>
        <translation>--mqtt-prefix：%1</translation>
    </message>
    <message>
        <source>--function 3 or 4, --start 0 to 255, --length 1 to 24</source>
        <translation>--function 为 3 或 4，--start 为 0 到 255，--length 为 1 到 24</translation>
    </message>
    <message>
        <source>--function: &apos;%1&apos; is neither 3 nor 4</source>
        <translation>--function：&apos;%1&apos; 既不是 3 也不是 4</translation>
    </message>
    <message>
        <source>--addr 1 to %1</source>
        <translation>--addr 为 1 到 %1</translation>
    </message>
    <message>
        <source>%1; --force writes any 16-bit value</source>
        <translation>%1；加 --force 可写入任何 16 位的值</translation>
    </message>
    <message>
        <source>param set %1 %2: outside the %3 the device documents (--force writes it anyway)</source>
        <translation>param set %1 %2：超出设备说明的范围 %3（加 --force 仍可写入）</translation>
    </message>
    <message>
        <source>a whole number from 1 to %1</source>
        <translation>1 到 %1 之间的整数</translation>
    </message>
    <message>
        <source>scan: --from %1 lies above --to %2</source>
        <translation>scan：--from %1 大于 --to %2</translation>
    </message>
    <message>
        <source>--port: empty port name</source>
        <translation>--port：串口名为空</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is neither zh nor en</source>
        <translation>%1：&apos;%2&apos; 既不是 zh 也不是 en</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>未知选项 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 needs --mqtt</source>
        <translation>%1 需要同时给出 --mqtt</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>已中断</translation>
    </message>
    <message>
        <source>no such port %1: the ports are COM1 to COM%2 (see &apos;sensortool-cli ports&apos;) or a device path</source>
        <translation>没有串口 %1：串口为 COM1 到 COM%2（见 &apos;sensortool-cli ports&apos;）或设备路径</translation>
    </message>
    <message>
        <source>no port given and none saved in %1; use --port (see --help)</source>
        <translation>没有指定串口，%1 中也没有保存；请用 --port（见 --help）</translation>
    </message>
    <message>
        <source>%1 (saved in %2)</source>
        <translation>%1（保存在 %2 中）</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>opens</source>
        <translation>可以打开</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <translation>无法打开：%1</translation>
    </message>
    <message>
        <source>%1: interrupted</source>
        <translation>%1：已中断</translation>
    </message>
    <message>
        <source>%1: the request could not be written to %2: %3</source>
        <translation>%1：请求无法写入 %2：%3</translation>
    </message>
    <message>
        <source>%1: the port was lost while waiting for the reply: %2</source>
        <translation>%1：等待应答时串口断开：%2</translation>
    </message>
    <message>
        <source>%1: the device refused (%2)</source>
        <translation>%1：设备拒绝（%2）</translation>
    </message>
    <message>
        <source>%1: no valid reply (%2)</source>
        <translation>%1：没有有效应答（%2）</translation>
    </message>
    <message>
        <source>read at %1</source>
        <translation>读取地址 %1</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>CSV recording stopped: %1</source>
        <translation>CSV 记录已停止：%1</translation>
    </message>
    <message>
        <source>%1 of %2 polls failed</source>
        <translation>%2 次轮询中有 %1 次失败</translation>
    </message>
    <message>
        <source>%1: the write got no valid reply (%2); reading back</source>
        <translation>%1：写入没有有效应答（%2）；正在读回</translation>
    </message>
    <message>
        <source> (read back)</source>
        <translation>（读回）</translation>
    </message>
    <message>
        <source>written %1, read back %2</source>
        <translation>已写入 %1，读回 %2</translation>
    </message>
    <message>
        <source>%1: the device holds %2, not %3</source>
        <translation>%1：设备中的值为 %2，而不是 %3</translation>
    </message>
    <message>
        <source>no reply to the change</source>
        <translation>修改没有应答</translation>
    </message>
    <message>
        <source>no valid reply to the change (%1)</source>
        <translation>修改没有有效应答（%1）</translation>
    </message>
    <message>
        <source>no answer at %1</source>
        <translation>地址 %1 没有应答</translation>
    </message>
    <message>
        <source>the old address %1 still answers</source>
        <translation>原地址 %1 仍有应答</translation>
    </message>
    <message>
        <source>change %1 -&gt; %2: %3</source>
        <translation>修改 %1 -&gt; %2：%3</translation>
    </message>
    <message>
        <source>at %1: %2</source>
        <translation>地址 %1：%2</translation>
    </message>
    <message>
        <source>address verified: %1</source>
        <translation>地址已验证：%1</translation>
    </message>
    <message>
        <source>address not verified: %1</source>
        <translation>地址未验证：%1</translation>
    </message>
    <message>
        <source>warning: the device does not answer at its new address %1</source>
        <translation>警告：设备在新地址 %1 没有应答</translation>
    </message>
    <message>
        <source>warning: a device answers at %1, but the change got no reply: it may be another device that already has address %1</source>
        <translation>警告：地址 %1 有设备应答，但修改没有应答：可能是另一台本来就是地址 %1 的设备</translation>
    </message>
    <message>
        <source>warning: the old address %1 still answers</source>
        <translation>警告：原地址 %1 仍有应答</translation>
    </message>
    <message>
        <source>  (found by the address query)</source>
        <translation>  （由地址查询找到）</translation>
    </message>
    <message>
        <source>  (late, %1 ms)</source>
        <translation>  （迟到，%1 ms）</translation>
    </message>
    <message>
        <source>  (late)</source>
        <translation>  （迟到）</translation>
    </message>
    <message>
        <source>  warning: </source>
        <translation>  警告：</translation>
    </message>
    <message>
        <source>warning: the address query at %1 baud got a garbled reply (%2): several sensors answer</source>
        <translation>警告：%1 波特率下的地址查询收到混乱的应答（%2）：有多个传感器应答</translation>
    </message>
    <message>
        <source>dropped %1 stray bytes: no reply to the scan&apos;s requests</source>
        <translation>丢弃了 %1 个多余字节：不是扫描请求的应答</translation>
    </message>
    <message>
        <source>scan incomplete, last address tried %1 at %2 baud</source>
        <translation>扫描未完成，最后尝试的是地址 %1（%2 波特率）</translation>
    </message>
    <message>
        <source>scan incomplete, no address tried</source>
        <translation>扫描未完成，没有尝试任何地址</translation>
    </message>
    <message>
        <source>: the port was lost: %1</source>
        <translation>：串口断开：%1</translation>
    </message>
    <message>
        <source>no station answered</source>
        <translation>没有站点应答</translation>
    </message>
    <message>
        <source>record written to %1</source>
        <translation>记录已写入 %1</translation>
    </message>
    <message>
        <source>record interrupted; not done: %1</source>
        <translation>记录已中断；未完成：%1</translation>
    </message>
    <message>
        <source>record: the device refused a read; see the record&apos;s verdicts</source>
        <translation>记录：设备拒绝了一次读取；见记录中的判定</translation>
    </message>
    <message>
        <source>record: some reads got no valid reply; see the record&apos;s verdicts</source>
        <translation>记录：部分读取没有有效应答；见记录中的判定</translation>
    </message>
    <message>
        <source>cannot write standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>MQTT: connected to %1</source>
        <translation>MQTT：已连接到 %1</translation>
    </message>
    <message>
        <source>MQTT: the broker refuses the readings: %1</source>
        <translation>MQTT：服务器拒收读数：%1</translation>
    </message>
    <message>
        <source>MQTT: connection lost to %1: %2; trying again, the readings wait in the queue</source>
        <translation>MQTT：与 %1 的连接断开：%2；正在重试，读数在队列中等待</translation>
    </message>
    <message>
        <source>MQTT: cannot connect to %1: %2; trying again, the readings wait in the queue</source>
        <translation>MQTT：无法连接到 %1：%2；正在重试，读数在队列中等待</translation>
    </message>
    <message>
        <source>MQTT: %1 readings, %2 published, %3 still queued (not sent), %4 dropped</source>
        <translation>MQTT：%1 条读数，已发布 %2 条，%3 条仍在队列中（未发送），丢弃 %4 条</translation>
    </message>
    <message>
        <source>, %1 refused by the broker</source>
        <translation>，服务器拒收 %1 条</translation>
    </message>
    <message>
        <source>%1 to %2 ms</source>
        <translation>%1 到 %2 毫秒</translation>
    </message>
    <message>
        <source>--port: &apos;%1&apos; is not tcp://HOST:PORT or rtu+tcp://HOST:PORT (PORT 1 to 65535)</source>
        <translation>--port：“%1”不是 tcp://主机:端口 或 rtu+tcp://主机:端口（端口为 1 到 65535）</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is none of N, E, O</source>
        <translation>%1：“%2”不是 N、E、O 之一</translation>
    </message>
    <message>
        <source>note: over TCP (%1) these have no effect: %2</source>
        <translation>注意：经 TCP（%1）时以下选项不起作用：%2</translation>
    </message>
    <message>
        <source>record written to %1, but not the PDF %2: %3</source>
        <translation>调试记录已写入 %1，但 PDF %2 没有写出：%3</translation>
    </message>
    <message>
        <source>record: the port was lost: %1; not done: %2</source>
        <translation>调试记录：串口已断开：%1；未完成：%2</translation>
    </message>
    <message>
        <source>%1: an empty item in &apos;%2&apos;</source>
        <translation>%1：&apos;%2&apos; 中有空项</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is neither an address from %3 to %4 nor a range such as 1-5</source>
        <translation>%1：&apos;%2&apos; 既不是 %3 到 %4 的地址，也不是 1-5 这样的范围</translation>
    </message>
    <message>
        <source>%1: the range &apos;%2&apos; runs downwards</source>
        <translation>%1：范围 &apos;%2&apos; 是从大到小的</translation>
    </message>
    <message>
        <source>%1: station %2 is named twice in &apos;%3&apos;</source>
        <translation>%1：站 %2 在 &apos;%3&apos; 中出现了两次</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos; (the commands: %2)</source>
        <translation>未知命令 &apos;%1&apos;（可用的命令：%2）</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the names of a list in a sentence</comment>
        <translation>、</translation>
    </message>
    <message>
        <source>--addr: a list of stations is for read, regs read, poll and listen; this command takes one station</source>
        <translation>--addr：站点列表只用于 read、regs read、poll 和 listen；这个命令只接受一个站</translation>
    </message>
    <message>
        <source>read failed at stations %1</source>
        <translation>以下站读取失败：%1</translation>
    </message>
    <message>
        <source>poll: a round of %1 stations takes at least %2 ms on the line; the interval is %2 ms, not %3</source>
        <translation>poll：%1 个站的一轮在线路上至少需要 %2 ms；间隔为 %2 ms，而不是 %3</translation>
    </message>
    <message>
        <source>%1 of %2 polls failed, at stations %3</source>
        <translation>%2 次轮询中有 %1 次失败，失败的站：%3</translation>
    </message>
    <message>
        <source>no upload (%1): %2</source>
        <translation>不是上传（%1）：%2</translation>
    </message>
    <message>
        <source>upload from station %1 left out: not in --addr</source>
        <translation>略过站 %1 的上传：不在 --addr 中</translation>
    </message>
    <message>
        <source>listen: the port was lost: %1</source>
        <translation>listen：串口已断开：%1</translation>
    </message>
    <message>
        <source>no upload heard</source>
        <translation>没有收到上传</translation>
    </message>
    <message>
        <source>no upload heard from station %1</source>
        <translation>没有收到站 %1 的上传</translation>
    </message>
    <message>
        <source>%1 frames heard were no upload</source>
        <translation>收到的帧中有 %1 个不是上传</translation>
    </message>
    <message>
        <source>%1: the line is held by another client</source>
        <translation>%1：线路正被另一个客户端占用</translation>
    </message>
    <message>
        <source>  ports                           COM1..COM16: device and whether it opens
      sensortool-cli ports
</source>
        <translation>  ports                           COM1..COM16：设备及能否打开
      sensortool-cli ports
</translation>
    </message>
    <message>
        <source>  read [--function 3|4] [--start N] [--length N]
                                  one measurement query (3, 0, 4); start
                                  0 to 255, length 1 to 24
      sensortool-cli --port /dev/ttyUSB0 --addr 2 read
</source>
        <translation>  read [--function 3|4] [--start N] [--length N]
                                  一次测量查询（3, 0, 4）；start 为
                                  0 到 255，length 为 1 到 24
      sensortool-cli --port /dev/ttyUSB0 --addr 2 read
</translation>
    </message>
    <message>
        <source>  listen [--count N] [--csv FILE] [--mqtt URL ...]
                                  send nothing; take the active uploads of
                                  sensors in communication mode 2 as
                                  readings, until N of them (count 0: until
                                  Ctrl-C); frames that are no upload are
                                  said on standard error and counted
      sensortool-cli --port COM1 --addr 7 --json listen --count 5
</source>
        <translation>  listen [--count N] [--csv 文件] [--mqtt URL ...]
                                  不发送任何请求；把通讯方式 2 的传感器的
                                  主动上传作为读数，直到 N 条（count 为 0：
                                  直到 Ctrl-C）；不是上传的帧写在标准错误上
                                  并计数
      sensortool-cli --port COM1 --addr 7 --json listen --count 5
</translation>
    </message>
    <message>
        <source>  param get 1|2|3                 read a parameter: 1 range scaling
                                  coefficient, 2 communication mode,
                                  3 active-upload interval
      sensortool-cli --port COM1 param get 1
</source>
        <translation>  param get 1|2|3                 读取参数：1 量程缩放系数，2 通讯方式，
                                  3 主动上传间隔
      sensortool-cli --port COM1 param get 1
</translation>
    </message>
    <message>
        <source>  param set 1|2|3 VALUE [--force] write it, read it back, fail if it differs;
                                  the values the device documents:
                                  1 range scaling coefficient 0.2 to 5.0,
                                  2 communication mode 1 (query) or
                                  2 (active upload and query),
                                  3 active-upload interval 1 to 65000 s;
                                  --force writes any 16-bit value
      sensortool-cli --port COM1 param set 3 10
</source>
        <translation>  param set 1|2|3 值 [--force]    写入、读回，不一致时失败；
                                  设备说明的取值：
                                  1 量程缩放系数 0.2 到 5.0，
                                  2 通讯方式 1（查询）或
                                  2（主动上传和查询），
                                  3 主动上传间隔 1 到 65000 秒；
                                  --force 可写入任何 16 位的值
      sensortool-cli --port COM1 param set 3 10
</translation>
    </message>
    <message>
        <source>  address get                     ask the sensor for its address (FA 25 ...)
      sensortool-cli --port COM1 address get
</source>
        <translation>  address get                     向传感器查询它的地址（FA 25 ...）
      sensortool-cli --port COM1 address get
</translation>
    </message>
    <message>
        <source>  address set NEW                 change the address (1..35) and verify it
      sensortool-cli --port COM1 --addr 1 address set 5
</source>
        <translation>  address set 新地址              修改地址（1..35）并验证
      sensortool-cli --port COM1 --addr 1 address set 5
</translation>
    </message>
    <message>
        <source>  scan [--from 1] [--to 247] [--bauds LIST]
                                  find the stations on the bus (addresses
                                  1 to 247; rates of 4800, 9600, 14400, 19200)
      sensortool-cli --port COM1 scan --to 35 --bauds 9600,19200
</source>
        <translation>  scan [--from 1] [--to 247] [--bauds 列表]
                                  查找总线上的站点（地址 1 到 247；
                                  波特率 4800、9600、14400、19200）
      sensortool-cli --port COM1 scan --to 35 --bauds 9600,19200
</translation>
    </message>
    <message>
        <source>  record FILE [--note TEXT] [--pdf PDF]
                                  write a commissioning record (JSON), and
                                  with --pdf its printable page, as the
                                  window&apos;s record writes it
      sensortool-cli --port COM1 --addr 5 record sensor5.json --note &quot;hall 2&quot; --pdf sensor5.pdf
</source>
        <translation>  record 文件 [--note 文字] [--pdf PDF]
                                  写一份调试记录（JSON），加 --pdf 时
                                  同时写出可打印的页面，与窗口的调试记录相同
      sensortool-cli --port COM1 --addr 5 record sensor5.json --note &quot;hall 2&quot; --pdf sensor5.pdf
</translation>
    </message>
    <message>
        <source>%1: gateway: no path to station %2 (%3)</source>
        <translation>%1：网关：无法到达站 %2（%3）</translation>
    </message>
    <message>
        <source>%1: gateway: no response from station %2 (%3)</source>
        <translation>%1：网关：站 %2 无应答（%3）</translation>
    </message>
    <message>
        <source>%1 error reading</source>
        <translation>%1 错误读数</translation>
    </message>
    <message>
        <source>--ha-discovery: %1</source>
        <translation>--ha-discovery：%1</translation>
    </message>
    <message>
        <source>  poll [--interval MS] [--count N] [--csv FILE] [read options]
                                  repeated queries (interval 50..60000,
                                  default 1000; count 0: until Ctrl-C);
                                  with a list of stations each round polls
                                  them in turn, the interval is the time of
                                  a round, the count counts rounds, and the
                                  summary has a line per station
      sensortool-cli --port COM1 poll --interval 500 --count 20 --csv run.csv
      sensortool-cli --port COM1 --addr 1,7,12 poll --count 10
                                  --mqtt URL [--mqtt-prefix P] [--mqtt-user U]
                                  [--mqtt-client-id ID] [--ha-discovery [PREFIX]]
                                  also publishes each reading (password from
                                  SENSORTOOL_MQTT_PASSWORD); the broker&apos;s
                                  state on standard error, at the end how
                                  many readings it acknowledged; a client id
                                  keeps the broker&apos;s session across restarts;
                                  --ha-discovery announces each station to
                                  Home Assistant (prefix homeassistant)
      sensortool-cli --port COM1 poll --mqtt mqtt://broker.local --mqtt-prefix hall2
</source>
        <translation>  poll [--interval 毫秒] [--count N] [--csv 文件] [read 的选项]
                                  重复查询（interval 为 50..60000，
                                  默认 1000；count 为 0：直到 Ctrl-C）；
                                  有站点列表时每一轮依次轮询各站，
                                  interval 为一轮的时间，count 计轮数，
                                  汇总中每个站一行
      sensortool-cli --port COM1 poll --interval 500 --count 20 --csv run.csv
      sensortool-cli --port COM1 --addr 1,7,12 poll --count 10
                                  --mqtt URL [--mqtt-prefix P] [--mqtt-user U]
                                  [--mqtt-client-id ID] [--ha-discovery [前缀]]
                                  同时发布每条读数（密码取自
                                  SENSORTOOL_MQTT_PASSWORD）；服务器的状态
                                  写在标准错误上，结束时写出服务器确认了
                                  多少条读数；给出客户端 ID 时服务器在重启
                                  之间保留会话；--ha-discovery 向
                                  Home Assistant 通告每个站（前缀 homeassistant）
      sensortool-cli --port COM1 poll --mqtt mqtt://broker.local --mqtt-prefix hall2
</translation>
    </message>
    <message>
        <source>Usage: sensortool-cli [global options] COMMAND [arguments]

Queries, configures and records the illuminance, temperature, humidity and
wind sensors over Modbus RTU, with the values, scaling and checks of the
sensortool window.

Global options (before the command):
  --port COMn|DEVICE|URL
                       serial port; COMn maps as in the window, a path is used
                       as it is (default: the port in comm.set); or a line
                       over TCP: tcp://HOST:PORT (a Modbus TCP gateway) or
                       rtu+tcp://HOST:PORT (a serial device server passing
                       the RTU bytes as they are)
  --baud RATE          4800, 9600, 14400 or 19200 (default: comm.set, else 9600)
  --parity N|E|O       parity of the serial port (default N)
  --stop-bits 1|2      stop bits of the serial port (default 1)
  --addr N|LIST        station address, 1 to 247 (default 1); read and poll
                       also take a list of them and ranges, 1,7,12 or 1-5,9
                       (each station once), polled in that order; for
                       listen the stations whose uploads are taken
  --timeout MS         response timeout, 1 to 600000 (default 1000; scan: the
                       reply&apos;s time on the line plus 30 ms, at least 50)
  --retries N          repeat a request that got no valid reply, 0 to 100
                       (default 0)
  --json               one JSON object per result, one per line
  --traffic-log FILE   append every frame to FILE in the traffic log format
  --config FILE        take options from FILE, one &apos;key = value&apos; a line, the
                       key an option&apos;s name without &apos;--&apos; (port, baud,
                       parity, stop-bits, addr, timeout, retries,
                       traffic-log; for the commands that have them
                       interval, count, csv, mqtt, mqtt-prefix, mqtt-user,
                       mqtt-client-id, ha-discovery); an option given on the
                       command line wins
  --lang zh|en         the language of the messages (default: Chinese in a
                       zh_* locale, English in any other)
  --help, --version

Commands:
</source>
        <translation>用法：sensortool-cli [全局选项] 命令 [参数]

通过 Modbus RTU 查询、配置和记录照度、温度、湿度和风速传感器，
数值、缩放和检查与 sensortool 窗口相同。

全局选项（写在命令之前）：
  --port COMn|设备|URL
                       串口；COMn 按窗口的方式对应，路径按原样使用
                       （默认：comm.set 中的串口）；或经 TCP 的线路：
                       tcp://主机:端口（Modbus TCP 网关）或
                       rtu+tcp://主机:端口（按原样传递 RTU 字节的串口服务器）
  --baud 波特率        4800、9600、14400 或 19200（默认：comm.set，否则 9600）
  --parity N|E|O       串口的校验位（默认 N）
  --stop-bits 1|2      串口的停止位（默认 1）
  --addr N|列表        站地址，1 到 247（默认 1）；read 和 poll 也接受
                       地址和范围的列表，1,7,12 或 1-5,9（每个站一次），
                       按此顺序轮询；listen 只取这些站的主动上传
  --timeout 毫秒       应答超时，1 到 600000（默认 1000；scan：应答在线路上
                       的时间加 30 ms，至少 50）
  --retries N          请求没有有效应答时重发，0 到 100（默认 0）
  --json               每个结果一个 JSON 对象，每行一个
  --traffic-log 文件   把每一帧按通讯记录的格式追加到文件
  --config 文件        从文件读取选项，每行一个“键 = 值”，键为选项名去掉
                       “--”（port、baud、parity、stop-bits、addr、timeout、
                       retries、traffic-log；对有这些选项的命令还有
                       interval、count、csv、mqtt、mqtt-prefix、mqtt-user、
                       mqtt-client-id、ha-discovery）；命令行上给出的选项优先
  --lang zh|en         消息的语言（默认：zh_* 区域设置下为中文，其他为英文）
  --help, --version

命令：
</translation>
    </message>
    <message>
        <source>
Exit status: 0 success; 1 the device refused or a verification failed;
2 usage error (a bad --config file too); 3 the port could not be opened, or was
lost; 4 no valid reply, a gateway&apos;s 0A or 0B included (read or poll of several
stations: any station; listen: no upload heard, or a frame that was no upload);
5 poll or listen --mqtt: a reading was not delivered to the broker;
6 the CSV file, the traffic log or standard output could not be written.
</source>
        <translation>
退出状态：0 成功；1 设备拒绝或验证失败；2 用法错误（包括有误的 --config 文件）；
3 串口无法打开或已断开；4 没有有效应答，包括网关的 0A 或 0B（多个站的 read 或 poll：
任何一个站；listen：没有收到上传，或收到不是上传的帧）；
5 poll 或 listen --mqtt：有读数没有送达服务器；
6 CSV 文件、通讯记录或标准输出无法写入。
</translation>
    </message>
    <message>
        <source>the reply of station %1 to the request sent</source>
        <translation>已发出的请求未等到站点 %1 的应答</translation>
    </message>
    <message>
        <source>%1 of %2 rounds</source>
        <translation>%2 轮中的 %1 轮</translation>
    </message>
    <message>
        <source>every poll</source>
        <translation>所有查询</translation>
    </message>
    <message>
        <source>poll interrupted; not done: %1</source>
        <translation>查询已中断；未完成：%1</translation>
    </message>
    <message>
        <source>addresses %1-%2 at %3 baud</source>
        <translation>%3 波特率下的地址 %1-%2</translation>
    </message>
    <message>
        <source>scan interrupted; not done: %1</source>
        <translation>扫描已中断；未完成：%1</translation>
    </message>
    <message>
        <source>the rate %1 saved in %2 is none of 4800, 9600, 14400, 19200; use --baud</source>
        <translation>%2 中保存的波特率 %1 不是 4800、9600、14400、19200 之一；请用 --baud</translation>
    </message>
    <message>
        <source>interrupted while standard output was not read: the rest of the output is dropped</source>
        <translation>中断时标准输出无人读取：其余输出已丢弃</translation>
    </message>
    <message>
        <source>&apos;%1&apos;: the file has no sections, only key = value lines</source>
        <translation>“%1”：文件没有分节，只有“键 = 值”的行</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no key = value line</source>
        <translation>“%1”不是“键 = 值”的行</translation>
    </message>
    <message>
        <source>unknown key &apos;%1&apos; (the keys: %2)</source>
        <translation>未知的键“%1”（可用的键：%2）</translation>
    </message>
    <message>
        <source>&apos;%1&apos; again (first on line %2)</source>
        <translation>“%1”重复出现（第一次在第 %2 行）</translation>
    </message>
    <message>
        <source>--config: %1: %2</source>
        <translation>--config：%1：%2</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>line lost: %1</source>
        <translation>线路中断：%1</translation>
    </message>
    <message>
        <source>line back after %1 s</source>
        <translation>线路已恢复，中断 %1 秒</translation>
    </message>
    <message>
        <source> or </source>
        <comment>between two names</comment>
        <translation> 或 </translation>
    </message>
    <message>
        <source>%1 after &apos;%2&apos;</source>
        <translation>“%2”之后的 %1</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is none of %3</source>
        <translation>%1：“%2”不是 %3 之一</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; is not a number from %3 to %4 (decimal, or hexadecimal after 0x)</source>
        <translation>%1：“%2”不是 %3 到 %4 的数（十进制，或 0x 后接十六进制）</translation>
    </message>
    <message>
        <source>--type: functions 1 and 2 read bits, which take no type</source>
        <translation>--type：功能码 1 和 2 读的是位，不带类型</translation>
    </message>
    <message>
        <source>--count: a %1 value takes two registers; %2 is odd</source>
        <translation>--count：一个 %1 值占两个寄存器；%2 是奇数</translation>
    </message>
    <message>
        <source>--start %1 --count %2: past register %3</source>
        <translation>--start %1 --count %2：超出寄存器 %3</translation>
    </message>
    <message>
        <source>regs read failed at stations %1</source>
        <translation>在站 %1 读寄存器失败</translation>
    </message>
    <message>
        <source>regs write: missing the value(s) to write</source>
        <translation>regs write：缺少要写入的值</translation>
    </message>
    <message>
        <source>regs write: %1 values from %2 go past register %3</source>
        <translation>regs write：从 %2 起的 %1 个值超出寄存器 %3</translation>
    </message>
    <message>
        <source>--type: coils are bits, which take no type</source>
        <translation>--type：线圈是位，不带类型</translation>
    </message>
    <message>
        <source>regs write --coils: &apos;%1&apos; is none of 1, 0, on, off</source>
        <translation>regs write --coils：“%1”不是 1、0、on、off 之一</translation>
    </message>
    <message>
        <source>regs write --coils: at most %1 coils at once</source>
        <translation>regs write --coils：一次最多 %1 个线圈</translation>
    </message>
    <message>
        <source>regs write: &apos;%1&apos; is no %2 value</source>
        <translation>regs write：“%1”不是 %2 值</translation>
    </message>
    <message>
        <source>regs write: at most %1 registers at once</source>
        <translation>regs write：一次最多 %1 个寄存器</translation>
    </message>
    <message>
        <source>regs write: %1 at %2 is %3, outside the %4 the device documents (--force writes it anyway)</source>
        <translation>regs write：%2 处的 %1 即 %3，超出设备说明的%4（--force 仍然写入）</translation>
    </message>
    <message>
        <source>regs write: %1 at %2 (the address register) is outside the addresses 1 to %3 (--force writes it anyway)</source>
        <translation>regs write：%2（地址寄存器）处的 %1 超出地址 1 到 %3（--force 仍然写入）</translation>
    </message>
    <message>
        <source>  regs write --start N VALUE... [--type T] [--word-order big|little]
            [--coils] [--force]
                                  write registers (6 for one, 16 for
                                  several) or, with --coils, coils of 1 or
                                  0 (5 for one, 15 for several); the
                                  sensor&apos;s parameter and address registers
                                  take the values param set and address set
                                  take unless --force
      sensortool-cli --port COM1 --addr 7 regs write --start 100 --type f32 21.5
</source>
        <translation>  regs write --start N 值... [--type T] [--word-order big|little]
            [--coils] [--force]
                                  写寄存器（一个用 6，多个用 16），
                                  或加 --coils 写 1 或 0 的线圈
                                  （一个用 5，多个用 15）；传感器的
                                  参数和地址寄存器只接受 param set 和
                                  address set 接受的值，除非 --force
      sensortool-cli --port COM1 --addr 7 regs write --start 100 --type f32 21.5
</translation>
    </message>
    <message>
        <source>frame in hexadecimal</source>
        <translation>十六进制的帧</translation>
    </message>
    <message>
        <source>raw: &apos;%1&apos; is not bytes in hexadecimal (&quot;01 03 00 00 00 04&quot;)</source>
        <translation>raw：“%1”不是十六进制的字节（&quot;01 03 00 00 00 04&quot;）</translation>
    </message>
    <message>
        <source>warning: the frame&apos;s last two bytes are not its CRC; sent as they are</source>
        <translation>警告：帧的最后两个字节不是它的 CRC；按原样发送</translation>
    </message>
    <message>
        <source>  raw FRAME [--with-crc]          send a frame in hexadecimal, its CRC
                                  appended unless --with-crc; the reply
                                  shown and judged
      sensortool-cli --port COM1 raw &quot;01 03 00 00 00 04&quot;
</source>
        <translation>  raw 帧 [--with-crc]              发送十六进制的帧，除非 --with-crc
                                  否则附加 CRC；显示并判定应答
      sensortool-cli --port COM1 raw &quot;01 03 00 00 00 04&quot;
</translation>
    </message>
    <message>
        <source>raw: with --with-crc a frame of %1 to %2 bytes: address, function, data and CRC</source>
        <translation>raw：使用 --with-crc 时帧为 %1 到 %2 个字节：地址、功能码、数据和 CRC</translation>
    </message>
    <message>
        <source>raw: a frame of %1 to %2 bytes: address, function and data (its CRC is appended)</source>
        <translation>raw：帧为 %1 到 %2 个字节：地址、功能码和数据（CRC 自动附加）</translation>
    </message>
    <message>
        <source>  regs read [--function 1|2|3|4] [--start N] [--count N]
            [--type u16|s16|u32|s32|f32|hex|bits] [--word-order big|little]
            [--csv FILE]
                                  read any registers (3 holding, 4 input)
                                  or bits (1 coils, 2 discrete inputs);
                                  N decimal or 0x hex; the sensor&apos;s own
                                  registers named with their values;
                                  --csv writes them to FILE too
      sensortool-cli --port COM1 --addr 7 regs read --start 0x10 --count 4 --type f32
</source>
        <translation>  regs read [--function 1|2|3|4] [--start N] [--count N]
            [--type u16|s16|u32|s32|f32|hex|bits] [--word-order big|little]
            [--csv 文件]
                                  读任意寄存器（3 保持寄存器，4 输入寄存器）
                                  或位（1 线圈，2 离散输入）；
                                  N 为十进制或 0x 十六进制；传感器自己的
                                  寄存器标出名称和数值；
                                  --csv 同时写入文件
      sensortool-cli --port COM1 --addr 7 regs read --start 0x10 --count 4 --type f32
</translation>
    </message>
    <message>
        <source>warning: the journal %1 was not written: %2</source>
        <translation>警告：调试日志 %1 未写入：%2</translation>
    </message>
    <message>
        <source>address %1 -&gt; %2, verified</source>
        <translation>地址 %1 -&gt; %2，已验证</translation>
    </message>
    <message>
        <source>address %1 -&gt; %2, not verified</source>
        <translation>地址 %1 -&gt; %2，未验证</translation>
    </message>
    <message>
        <source>station %1: parameter %2 written %3, read back %4</source>
        <translation>站点 %1：参数 %2 写入 %3，读回 %4</translation>
    </message>
    <message>
        <source>station %1: parameter %2 written %3, not read back</source>
        <translation>站点 %1：参数 %2 写入 %3，未读回</translation>
    </message>
    <message>
        <source>station %1: record %2</source>
        <translation>站点 %1：调试记录 %2</translation>
    </message>
    <message numerus="yes">
        <source>warning: %n damaged line(s) of %1 skipped</source>
        <translation>
            <numerusform>警告：跳过 %1 中损坏的 %n 行</numerusform>
        </translation>
    </message>
    <message>
        <source>  journal                         the commissioning journal: address changes,
                                  parameter writes and records of both
                                  programs; with --addr N the history of the
                                  device now at N (through its address changes)
      sensortool-cli journal --addr 20
</source>
        <translation>  journal                         调试日志：两个程序的地址修改、参数写入
                                  与调试记录；加 --addr N 时为现在地址 N 的
                                  设备的历史（沿其地址修改）
      sensortool-cli journal --addr 20
</translation>
    </message>
</context>
</TS>
